#pragma once
#include <string>
#include <unordered_map>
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
  /// Forgets one section (its keys and comment lines); every other section stays as it was
  /// read. What is written into it next comes out at the end of the file, in the order of
  /// writing.
  void removeSection(const std::string& section);

 private:
  struct Entry {
    std::string key;
    std::string value;
    bool raw = false;  // a comment or other line that is no key: value holds it as read
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;  // keys and the other lines between them, in file order
    std::unordered_map<std::string, size_t> index;  // folded key name -> entry
  };
  IniFile() = default;
  void parse(const std::string& text);
  const Entry* find(const std::string& section, const std::string& key) const;
  Section& sectionFor(const std::string& name);
  const Section* findSection(const std::string& name) const;

  std::string m_path;
  bool m_loaded = false;
  std::vector<std::string> m_preamble;
  std::vector<Section> m_sections;
  std::unordered_map<std::string, size_t> m_sectionIndex;  // folded section name -> section
};

}  // namespace orv
