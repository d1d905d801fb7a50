/*
 * Writes and removes the manifest file that sits beside a program file, at the path FileFor gives.
 * Text builds its contents, and Write creates the file only when nothing is at that path.
 */
#include "desktop/Manifest.h"

#include <sys/stat.h>
#include <unistd.h>

#include "settings/SafeFiles.h"

namespace Manifest {

std::string FileFor(const std::string& programPath) { return programPath + ".manifest"; }

std::string Text() {
  static const char* const kLines[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>",
      "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">",
      "<assemblyIdentity",
      "\tversion=\"1.0.0.0\"",
      "\tprocessorArchitecture=\"X86\"",
      "\tname=\"Mirelight.Quarrow\"",
      "\ttype=\"win32\"",
      "\t/>",
      "<description>Quarrow 1.0</description>",
      "<dependency>",
      "\t<dependentAssembly>",
      "\t\t<assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
      "processorArchitecture=\"X86\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\" />",
      "\t</dependentAssembly>",
      "</dependency>",
      "</assembly>",
  };
  std::string text;
  // Every line, the last included, ends with CR LF.
  for (const char* line : kLines) text += std::string(line) + "\r\n";
  return text;
}

bool Write(const std::string& programPath) {
  const std::string file = FileFor(programPath);
  struct stat info {};
  // Anything already at the path, even a folder, counts as present and is left alone, and Write
  // reports success.
  if (::stat(file.c_str(), &info) == 0) return true;  // there already: left alone
  // 0644 lets the owner read and write and everyone else only read.
  return SafeFiles::ReplaceFile(file, Text(), 0644);
}

// unlink's result is ignored, so a missing file is no error.
void Delete(const std::string& programPath) { ::unlink(FileFor(programPath).c_str()); }

}  // namespace Manifest
