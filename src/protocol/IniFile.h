#pragma once
#include <string>
#include <vector>

namespace orv {

/// A settings file in the classic INI form. Section and key names compare case-insensitively
/// (ASCII letters only, so names such as 波形设置7 stay exactly as they are); CRLF and LF both
/// read; updates keep the file's order and add new keys at the end of their section. save()
/// writes a temporary file and renames it over the old one, so a file is never half written.
/// A string value with line breaks is written in double quotes with \r, \n and \\ escapes and
/// reads back whole; a single-line value is written exactly as given.
class IniFile {
 public:
  explicit IniFile(std::string path);
  /// A file as if `path` held `text` (nothing is read from disk).
  static IniFile fromText(std::string path, const std::string& text);

  const std::string& path() const { return m_path; }
  bool loaded() const { return m_loaded; }

  std::string readString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  /// Decimal integer (a leading $ or 0x means hexadecimal); anything else gives def.
  int readInteger(const std::string& section, const std::string& key, int def) const;
  /// Any integer other than 0 is true; a value that is no integer gives def.
  bool readBool(const std::string& section, const std::string& key, bool def) const;
  double readFloat(const std::string& section, const std::string& key, double def) const;
  bool hasKey(const std::string& section, const std::string& key) const;

  void writeString(const std::string& section, const std::string& key, const std::string& value);
  void writeInteger(const std::string& section, const std::string& key, long long value);
  void writeBool(const std::string& section, const std::string& key, bool value);
  /// Shortest decimal text that reads back to the same single-precision value.
  void writeFloat(const std::string& section, const std::string& key, float value);

  /// The file's content as save() writes it.
  std::string text() const;
  /// Writes the file (temporary file, then rename). False when it could not be written.
  bool save(std::string* error = nullptr) const;
  /// Forgets what was read, so that the next save holds exactly what is written from here on,
  /// in the order of writing.
  void clear();

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
    std::vector<std::string> extra;  // comment lines kept in place at the section's head
  };
  IniFile() = default;
  void parse(const std::string& text);
  const Entry* find(const std::string& section, const std::string& key) const;
  Section& sectionFor(const std::string& name);

  std::string m_path;
  bool m_loaded = false;
  std::vector<std::string> m_preamble;
  std::vector<Section> m_sections;
};

}  // namespace orv
