/*
 * Reads a settings file whole into ordered sections of lines, with a map from lower-cased section
 * name to position, and writes it back whole. The constructor reads the bytes, strips a UTF-8 byte
 * order mark, decodes as Shift-JIS when the rest is not valid UTF-8, and parses. Reads take the
 * first matching key and writes change or append lines in memory. Only UpdateFile touches the
 * disk, through an atomic replace after a size check.
 */
#include "platform/io/IniFile.h"

#include <memory>

#include "platform/Exceptions.h"
#include "platform/io/LegacyText.h"
#include "platform/io/SafeFileWrite.h"
#include "platform/io/Stream.h"

namespace talvo {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Space and every byte below it, tab included, count as blank; bytes from 0x80 up do not, so UTF-8
// characters are never trimmed.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Only A to Z change, so multibyte UTF-8 names compare byte for byte.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAsciiName(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) c = LowerAscii(c);
  return lowered;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Line breaks inside a written key or value would split it into other lines.
std::string SingleLine(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      // Continuation bytes 0x80 to 0xBF cannot start a sequence, 0xC0 and 0xC1 can only start
      // overlong forms, and leads above 0xF4 only code points past U+10FFFF.
      return false;
    }
    // A sequence cut off by the end of the text is invalid.
    if (text.size() - i < static_cast<std::size_t>(length)) return false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, and is refused as overlong; ED A0 80 decodes to 0xD800,
    // a surrogate.
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

std::string ReadFileText(const std::string& path) {
  std::string text;
  try {
    TFileStream stream(path, TFileStream::Mode::OpenRead);
    const std::int64_t size = stream.Size();
    // Checked before resizing, so an oversized file is never allocated.
    if (size > kMaxIniFileBytes) throw EReadError("File \"" + path + "\" is too large for a settings file");
    text.resize(static_cast<std::size_t>(size));
    stream.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  } catch (const EFOpenError&) {
    // A file that cannot be opened counts as empty only when nothing exists at the path; an
    // existing but unopenable file raises.
    if (PathExists(path)) throw;
    return {};
  }
  return text;
}

}  // namespace

std::optional<std::int32_t> ParseIniInteger(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // A sign or prefix with no digits, such as "-" or "0x", does not parse; trailing characters,
  // spaces included, fail as digits below.
  if (text.empty()) return std::nullopt;

  // Hexadecimal spells the 32-bit pattern ($FFFFFFFF is -1); decimal must fit.
  const std::uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  std::uint64_t magnitude = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    // Checked after every digit, so magnitude is at most 0xFFFFFFFF before the next multiply and
    // the 64-bit product cannot overflow.
    if (magnitude > limit) return std::nullopt;
  }
  auto bits = static_cast<std::uint32_t>(magnitude);
  // Negation is done in unsigned arithmetic: "-2147483648" gives 0x80000000, which reads as the
  // lowest int32, and "-$1" gives -1.
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
  std::string text = ReadFileText(path_);
  // The mark is stripped before validation, so a UTF-8 file that carries it is not taken for
  // Shift-JIS.
  if (std::string_view(text).starts_with(kUtf8ByteOrderMark)) text.erase(0, kUtf8ByteOrderMark.size());
  if (!IsValidUtf8(text)) text = Utf8FromShiftJis(text);
  Parse(text);
}

void TIniFile::Parse(std::string_view text) {
  Section* current = nullptr;
  std::size_t start = 0;
  while (start < text.size()) {
    // Lines end in CR LF, LF or CR.
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    // CR LF is skipped as one break and a lone CR or LF as one; on the last line start moves past
    // the size and the loop stops.
    start = text.substr(end).starts_with("\r\n") ? end + 2 : end + 1;

    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string_view name = Trim(line.substr(1, line.size() - 2));
      // A repeated section header continues the earlier section rather than making a second one.
      current = FindSection(name);
      if (current == nullptr) current = &AddSection(std::string(name));
      continue;
    }
    if (current == nullptr) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      // A line without "=" is kept whole as a keyless value and written back unchanged.
      current->lines.push_back(Line{std::nullopt, std::string(line)});
    } else {
      current->lines.push_back(
          Line{std::string(Trim(line.substr(0, equals))), std::string(Trim(line.substr(equals + 1)))});
    }
  }
}

TIniFile::Section& TIniFile::AddSection(std::string name) {
  // The index holds positions, not pointers, because emplace_back can move sections; emplace never
  // overwrites, and callers add only after FindSection missed.
  sectionIndex_.emplace(LowerAsciiName(name), sections_.size());
  return sections_.emplace_back(Section{std::move(name), {}});
}

TIniFile::Section* TIniFile::FindSection(std::string_view name) {
  const auto found = sectionIndex_.find(LowerAsciiName(name));
  return found == sectionIndex_.end() ? nullptr : &sections_[found->second];
}

const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
  return const_cast<TIniFile*>(this)->FindSection(name);
}

const std::string* TIniFile::FindValue(std::string_view section, std::string_view key) const {
  const Section* found = FindSection(section);
  if (found == nullptr) return nullptr;
  for (const Line& line : found->lines)
    if (line.key && SameName(*line.key, key)) return &line.value;
  return nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 const std::string& defaultValue) const {
  const std::string* value = FindValue(section, key);
  return value ? *value : defaultValue;
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const {
  const std::string* value = FindValue(section, key);
  if (value == nullptr) return defaultValue;
  return ParseIniInteger(*value).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  // The default goes in as 1 or 0, so an unparsable value returns it; "2" and "-1" read as true.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Section* target = FindSection(section);
  // Only a new section's name is made single-line; an existing section keeps its stored name and
  // case.
  if (target == nullptr) target = &AddSection(SingleLine(section));
  for (Line& line : target->lines) {
    if (line.key && SameName(*line.key, key)) {
      line.value = SingleLine(value);
      return;
    }
  }
  target->lines.push_back(Line{SingleLine(key), SingleLine(value)});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::string TIniFile::Text() const {
  std::string text;
  for (const Section& section : sections_) {
    text.append("[").append(section.name).append("]").append(kLineEnd);
    for (const Line& line : section.lines) {
      // Keyless lines are written as their value alone and read back as keyless lines.
      if (line.key) text.append(*line.key).append("=");
      text.append(line.value).append(kLineEnd);
    }
    text.append(kLineEnd);
  }
  return text;
}

void TIniFile::UpdateFile() const {
  const std::string text = Text();
  // Checked before anything is written, so the old file stays and no file larger than the reader
  // accepts is produced.
  if (static_cast<std::int64_t>(text.size()) > kMaxIniFileBytes)
    throw EWriteError("Settings for \"" + path_ + "\" are too large to write");
  WriteFileAtomically(path_,
                      [&text](TStream& out) { out.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size())); });
}

}  // namespace talvo
