/*
 * Stores texts as length-prefixed records packed back to back into blocks of at least kBlock
 * bytes, with one 64-bit entry per text holding the block index and the record's offset. Add
 * writes into the last block or opens a new one sized to fit; operator[] turns an entry back into
 * a view onto block bytes. RemoveDuplicates and Splice rewrite only the entries and never the
 * bytes, so a removed text's record stays in its block until Clear frees every block.
 */
#include "text/TextList.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "text/TextBasics.h"

namespace {

// The length prefix of each record is four bytes, so a text of up to UINT32_MAX bytes fits.
constexpr std::size_t kLengthBytes = sizeof(std::uint32_t);

// Folding before hashing gives texts that differ only in letter case the same hash, so they probe
// the same chain in RemoveDuplicates.
std::uint64_t FoldedHash(std::string_view text) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the case-folded bytes
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(TextBasics::FoldCase(c))) * 1099511628211ull;
  return hash;
}

// Lengths are compared first, then the bytes after folding; only ASCII letters fold, so every
// other byte must match exactly.
bool SameFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return TextBasics::FoldCase(x) == TextBasics::FoldCase(y); });
}

}  // namespace

void TextList::Add(std::string_view text) {
  // The 32-bit prefix could not record a longer length.
  if (text.size() > UINT32_MAX) throw std::length_error("a text too long for a list");
  const std::size_t need = kLengthBytes + text.size();
  // A new block starts when there is none or the last one lacks room for the prefix and the bytes
  // together, and the old block's leftover space is never used. Example: with 10 bytes left, a
  // 7-byte text needs 11, so a new block is opened.
  if (blocks.empty() || blocks.back().size - blocks.back().used < need) {
    // The block index has to fit the high 32 bits of an entry.
    if (blocks.size() >= UINT32_MAX) throw std::length_error("a list too long");
    // This is normally kBlock (1 MiB); a longer record gets a block of exactly its own size.
    const std::size_t size = std::max(kBlock, need);
    blocks.push_back({std::make_unique<char[]>(size), size, 0});
  }
  Block& block = blocks.back();
  const auto length = static_cast<std::uint32_t>(text.size());
  // The length goes in through memcpy because records are packed at any offset, aligned or not.
  std::memcpy(block.bytes.get() + block.used, &length, kLengthBytes);
  std::memcpy(block.bytes.get() + block.used + kLengthBytes, text.data(), text.size());
  // The entry is made before used advances, so it points at this record's length prefix.
  entries.push_back(Entry(blocks.size() - 1, block.used));
  block.used += need;
}

std::string_view TextList::operator[](std::size_t index) const {
  const std::uint64_t entry = entries[index];
  // The high half picks the block and the low half the offset of the length prefix; index must be
  // below Size().
  const char* at = blocks[entry >> 32].bytes.get() + (entry & 0xffffffffu);
  std::uint32_t length = 0;
  std::memcpy(&length, at, kLengthBytes);
  return std::string_view(at + kLengthBytes, length);
}

void TextList::Clear() {
  entries.clear();
  entries.shrink_to_fit();
  // Freeing the blocks ends every view that operator[] has handed out.
  blocks.clear();
}

std::size_t TextList::RemoveDuplicates() {
  const std::size_t count = entries.size();
  if (count < 2) return 0;
  // Open addressing over entry numbers (0: free), at most two thirds full.
  std::size_t slots = 4;
  while (slots < count + count / 2) slots *= 2;
  // Slots hold an entry number plus one, so 0 can mean free. Slots is a power of two, so masking
  // with slots - 1 wraps. Example: for 5 texts, 5 + 2 = 7, so slots grows from 4 to 8.
  std::vector<std::uint32_t> table(slots, 0);
  std::vector<bool> keep(count);
  // From the last text to the first: a text stays when no later one equals it.
  for (std::size_t i = count; i-- > 0;) {
    const std::string_view text = (*this)[i];
    std::size_t slot = FoldedHash(text) & (slots - 1);
    bool seen = false;
    // Linear probing: a chain ends at a free slot, which is also where a text not yet seen goes.
    for (; table[slot] != 0; slot = (slot + 1) & (slots - 1)) {
      if (SameFolded((*this)[table[slot] - 1], text)) {
        seen = true;
        break;
      }
    }
    keep[i] = !seen;
    // Only kept texts enter the table, so each folded value appears at most once.
    if (!seen) table[slot] = static_cast<std::uint32_t>(i + 1);
  }
  std::size_t kept = 0;
  // Compacting in place keeps the survivors in their order.
  for (std::size_t i = 0; i < count; ++i)
    if (keep[i]) entries[kept++] = entries[i];
  entries.resize(kept);
  return count - kept;
}

void TextList::Splice(TextList&& other) {
  // Other's block indices all shift by the number of blocks already here. Adding offset << 32 to
  // an entry raises its high half by that much and leaves its offset alone.
  const std::size_t offset = blocks.size();
  for (Block& block : other.blocks) blocks.push_back(std::move(block));
  // One entry at a time, so that the two queues never stand whole side by side.
  while (!other.entries.empty()) {
    const std::uint64_t entry = other.entries.front();
    other.entries.pop_front();
    entries.push_back(entry + (static_cast<std::uint64_t>(offset) << 32));
  }
  // Clear drops the moved-from blocks and the emptied entries.
  other.Clear();
}
