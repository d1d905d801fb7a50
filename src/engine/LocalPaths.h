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

// The names a run gives with "Read pages as a browser does": as the two
// above, with the path's percent-escapes decoded into the names ("Beta%20Copy.zip"
// is "Beta Copy.zip"). A decoded "/", NUL or control character becomes "_"
// and a decoded dot segment is made harmless as a written one is, so that a
// name never leaves its folder; the query stays as written.
std::string DecodedRelativePathFor(const std::string& url);
std::string DecodedListedRelativePathFor(const std::string& url);

// The name a finished file takes from the server's answer, with that
// setting on: the Content-Disposition's file name when it gives a usable
// one, else, when redirects led to `finalUrl`, the last segment of its path
// (its query left out; named as the listed-files mode names when `listed`).
// Empty when the answer names nothing (no header and no redirect, a
// redirect to a folder, a name longer than a file system allows).
std::string NameFromAnswer(const std::string& finalUrl, bool redirected, const std::string& disposition, bool listed);
// The file name a Content-Disposition header offers ("filename*" in UTF-8
// before "filename"), reduced to a plain base name: what follows the last
// "/" or "\", with control characters, ":" and "?" made "_". Empty when
// nothing usable remains ("", ".", "..", longer than 200 bytes).
std::string DispositionName(const std::string& header);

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
