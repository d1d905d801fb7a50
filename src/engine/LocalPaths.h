// How a URL becomes a file under the download directory, and the other
// small text rules of a run. Whatever a URL holds, the path stays inside the
// download directory: "." and ".." segments become "_." and "_..".
#pragma once

#include <string>
#include <vector>

namespace LocalPaths {

// The path below the download directory for a URL: its credentials and
// "http://" removed, ":" and "?" turned into "_", dot segments made harmless.
std::string RelativePathFor(const std::string& url);
// As above, with "index.html" for a directory URL and a bare host.
std::string ListedRelativePathFor(const std::string& url);
// The ".txt" rule of the listed-files mode: a URL without an extension whose
// path does not end in ".html" gets ".txt".
std::string WithTextExtension(const std::string& path, const std::string& url);

// Creates the folders above `path` (everything before its last "/"). When
// `created` is given, the folders made here are appended to it, outermost first.
bool CreateParentFolders(const std::string& path, std::vector<std::string>* created = nullptr);

// The user information a run takes from a URL, by one rule that the login
// sent, the masking in logs and the local names all follow: what stands
// between "scheme://" and the last "@" before the first "/", "?" or "#"
// ("user:password"; without a colon, a password alone), percent-escapes
// decoded. An "@" later in the URL is an ordinary path character.
std::string UserNameOf(const std::string& url);
std::string PasswordOf(const std::string& url);
std::string WithoutUserInfo(const std::string& url);

// The URL as the log may show it: a password in its user information is masked.
std::string MaskPassword(const std::string& url);

// The extension the file-type filter reads: from the last "." of the whole
// URL to its end, unless a ":" or a backslash follows that ".".
std::string LinkExtension(const std::string& url);

}  // namespace LocalPaths
