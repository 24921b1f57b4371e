#pragma once
// A settings file of sections and "key=value" lines.
//
// The whole file is read when the object is made (a missing file counts as
// empty) and written back whole by UpdateFile. On reading, every line is
// trimmed; empty lines and lines starting with ";" are dropped; "[name]" starts
// a section; lines before the first section are dropped; a line with "=" is
// split at its first "=" into a trimmed key and value; any other line inside a
// section is kept as it is. Section and key names match without regard to the
// case of ASCII letters. Text is UTF-8; a file that is not valid UTF-8 is read
// as Shift-JIS (code page 932). The file is written as UTF-8 with CR LF line
// ends, each section followed by an empty line, through a temporary file that
// replaces the old one only when complete.
//
// A settings file is a few hundred bytes; one larger than kMaxIniFileBytes is
// not read (it raises like any unreadable file) and a text that would grow
// past it is not written, so every file written can be read back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace talvo {

inline constexpr std::int64_t kMaxIniFileBytes = 16 * 1024 * 1024;

class TIniFile {
 public:
  // An empty file without a name (UpdateFile cannot write it).
  TIniFile() = default;
  // Reads path now; raises EFOpenError / EReadError when an existing file
  // cannot be read or is larger than kMaxIniFileBytes.
  explicit TIniFile(std::string path);

  const std::string& FileName() const { return path_; }

  std::string ReadString(std::string_view section, std::string_view key, const std::string& defaultValue) const;
  // A signed 32-bit number in decimal, or hexadecimal after "$" or "0x"; the
  // default when the key is missing or its value does not parse.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
  // Read as an integer: true when non-zero; the default when it does not parse.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  // Replaces the first value of key in place, or appends the key at the end of
  // its section; a new section goes after the existing ones.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // The file text as UpdateFile writes it.
  std::string Text() const;
  // Replaces the file on disk with Text(); raises on failure (EWriteError when
  // the text is larger than kMaxIniFileBytes), leaving the old file untouched.
  void UpdateFile() const;

 private:
  // A line inside a section: a key and value, or (without key) a kept line.
  struct Line {
    std::optional<std::string> key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Line> lines;
  };

  void Parse(std::string_view text);
  Section& AddSection(std::string name);
  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;
  const std::string* FindValue(std::string_view section, std::string_view key) const;

  std::string path_;
  std::vector<Section> sections_;
  // Index into sections_ by the name with ASCII letters in lower case, so
  // that reading a file of many sections stays linear in its size.
  std::unordered_map<std::string, std::size_t> sectionIndex_;
};

// Parses a signed 32-bit integer as TIniFile reads it; nullopt when it does not parse.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);

}  // namespace talvo
