// Many short texts (the URLs a run queues, the links of a page) held
// compactly: their bytes in large blocks, one 8-byte entry a text, no
// allocation per text, and no doubling of a large array as it grows. A
// page of two million links costs little more than the bytes of its links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TextList {
 public:
  void Add(std::string_view text);
  std::size_t Size() const { return entries.size(); }
  bool Empty() const { return entries.empty(); }
  std::string_view operator[](std::size_t index) const;
  void Clear();

  // Of texts equal without regard to letter case only the last stays; the
  // survivors keep their order. How many went. Duplicates are found by hash.
  std::size_t RemoveDuplicates();
  // Moves the texts of `other` to the end of this list, leaving it empty;
  // its blocks change hands, so nothing is copied.
  void Splice(TextList&& other);

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0, used = 0;
  };
  // An entry: the block's index in the high half, the text's offset in it
  // in the low one; the text's length stands before it in 4 bytes.
  static std::uint64_t Entry(std::size_t block, std::size_t offset) {
    return (static_cast<std::uint64_t>(block) << 32) | static_cast<std::uint64_t>(offset);
  }

  std::vector<Block> blocks;
  std::deque<std::uint64_t> entries;
};
