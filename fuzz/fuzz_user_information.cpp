// A URL's user information by the one rule: the split into login and the
// masking agree, masking leaves everything else as it was, and no password
// reaches the local name.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/LocalPaths.h"

using namespace LocalPaths;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Half the inputs get a scheme, so that the rule has something to read.
  std::string url(reinterpret_cast<const char*>(data), size);
  if (size > 0 && data[0] % 2 == 0) url = "http://" + url.substr(1);

  const std::string masked = MaskPassword(url);
  const std::string password = PasswordOf(url);
  // Masking touches the user information only, and leaves the user name.
  if (WithoutUserInfo(masked) != WithoutUserInfo(url)) std::abort();
  if (UserNameOf(masked) != UserNameOf(url)) std::abort();
  // The password never survives it.
  if (!password.empty() && PasswordOf(masked) != "****") std::abort();
  // A local name never holds the user information.
  if (RelativePathFor(url) != RelativePathFor(WithoutUserInfo(url))) std::abort();
  return 0;
}
