#include "IniFile.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "FileSystem.h"
#include "NumberFormat.h"

namespace orv {
namespace {

// Names compare without regard to the case of ASCII letters: the folded form is the lookup key.
std::string folded(const std::string& name) {
  std::string f = name;
  for (char& c : f)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return f;
}

// Blanks around names: spaces, tabs and stray UTF-8 marks (the mark is read as nothing at the
// start of a line, so it must count as nothing next to a name as well).
std::string trim(const std::string& s) {
  static const std::string kMark = "\xEF\xBB\xBF";
  size_t b = 0, e = s.size();
  for (;;) {
    if (b < e && (s[b] == ' ' || s[b] == '\t')) {
      ++b;
    } else if (e - b >= 3 && s.compare(b, 3, kMark) == 0) {
      b += 3;
    } else {
      break;
    }
  }
  for (;;) {
    if (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) {
      --e;
    } else if (e - b >= 3 && s.compare(e - 3, 3, kMark) == 0) {
      e -= 3;
    } else {
      break;
    }
  }
  return s.substr(b, e - b);
}

// A value that spans lines cannot stand raw in a line-based file: its second line would be read
// as a key or a section. Such values (and values that already look quoted, so that they read
// back unchanged) are written in double quotes with \r, \n and \\ escapes; every other value is
// written exactly as it is.
constexpr char kQuote = '"';
constexpr char kEscape = '\\';

bool looksQuoted(const std::string& v) {
  return v.size() >= 2 && v.front() == kQuote && v.back() == kQuote;
}

std::string encodeValue(const std::string& v) {
  if (v.find_first_of("\r\n") == std::string::npos && !looksQuoted(v)) return v;
  std::string out(1, kQuote);
  for (char c : v) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == kEscape) {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  out += kQuote;
  return out;
}

std::string decodeValue(const std::string& raw) {
  if (!looksQuoted(raw)) return raw;
  std::string out;
  const size_t end = raw.size() - 1;
  for (size_t i = 1; i < end; ++i) {
    const char c = raw[i];
    if (c == kEscape && i + 1 < end) {
      const char n = raw[i + 1];
      if (n == 'r' || n == 'n' || n == kEscape) {
        out += n == 'r' ? '\r' : n == 'n' ? '\n' : kEscape;
        ++i;
        continue;
      }
    }
    out += c;  // an unknown escape stays as it was written
  }
  return out;
}

}  // namespace

IniFile::IniFile(std::string path) : m_path(std::move(path)) {
  std::FILE* file = openFile(m_path, "rb");
  if (!file) return;
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) text.append(buf, n);
  std::fclose(file);
  parse(text);
}

IniFile IniFile::fromText(std::string path, const std::string& text) {
  IniFile ini;
  ini.m_path = std::move(path);
  ini.parse(text);
  return ini;
}

void IniFile::parse(const std::string& text) {
  std::istringstream in(text);
  m_loaded = true;
  std::string line;
  Section* current = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A UTF-8 mark belongs at the start of the file, but editors that join files leave them at
    // the start of later lines too, sometimes twice: read them all as nothing, so that a line
    // reads the same wherever writing puts it.
    while (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    std::string t = trim(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      current = &sectionFor(t.substr(1, t.size() - 2));
      continue;
    }
    size_t eq = line.find('=');
    if (t.empty() || t[0] == ';' || eq == std::string::npos) {
      if (t.empty()) continue;
      if (current)
        current->entries.push_back({std::string(), line, true});
      else
        m_preamble.push_back(line);
      continue;
    }
    if (!current) {
      // A key line before the first section cannot be read, but it is kept as it stands.
      m_preamble.push_back(line);
      continue;
    }
    std::string key = trim(line.substr(0, eq));
    // The first occurrence of a key wins, as on reading.
    if (current->index.emplace(folded(key), current->entries.size()).second)
      current->entries.push_back({key, line.substr(eq + 1), false});
  }
}

void IniFile::clear() {
  m_preamble.clear();
  m_sections.clear();
  m_sectionIndex.clear();
}

void IniFile::removeSection(const std::string& section) {
  auto it = m_sectionIndex.find(folded(section));
  if (it == m_sectionIndex.end()) return;
  m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(it->second));
  m_sectionIndex.clear();
  for (size_t i = 0; i < m_sections.size(); ++i)
    m_sectionIndex.emplace(folded(m_sections[i].name), i);
}

IniFile::Section& IniFile::sectionFor(const std::string& name) {
  auto [it, added] = m_sectionIndex.emplace(folded(name), m_sections.size());
  if (added) m_sections.push_back({name, {}, {}});
  return m_sections[it->second];
}

const IniFile::Section* IniFile::findSection(const std::string& name) const {
  auto it = m_sectionIndex.find(folded(name));
  return it == m_sectionIndex.end() ? nullptr : &m_sections[it->second];
}

const IniFile::Entry* IniFile::find(const std::string& section, const std::string& key) const {
  const Section* s = findSection(section);
  if (!s) return nullptr;
  auto it = s->index.find(folded(key));
  return it == s->index.end() ? nullptr : &s->entries[it->second];
}

bool IniFile::hasKey(const std::string& section, const std::string& key) const {
  return find(section, key) != nullptr;
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  const Entry* e = find(section, key);
  return e ? decodeValue(e->value) : def;
}

int IniFile::readInteger(const std::string& section, const std::string& key, int def) const {
  const Entry* e = find(section, key);
  if (!e) return def;
  std::string v = trim(e->value);
  if (v.empty()) return def;
  int base = 10;
  std::string digits = v;
  bool neg = false;
  if (digits[0] == '-' || digits[0] == '+') {
    neg = digits[0] == '-';
    digits.erase(0, 1);
  }
  if (!digits.empty() && digits[0] == '$') {
    base = 16;
    digits.erase(0, 1);
  } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.erase(0, 2);
  }
  if (digits.empty()) return def;
  long long n = 0;
  const char* end = digits.data() + digits.size();
  const auto r = std::from_chars(digits.data(), end, n, base);
  if (r.ec != std::errc() || r.ptr != end || n > 2147483648LL) return def;
  if (neg) n = -n;
  if (n > 2147483647LL) return def;
  return static_cast<int>(n);
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool def) const {
  return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const std::string& section, const std::string& key, double def) const {
  const Entry* e = find(section, key);
  if (!e) return def;
  double v;
  const std::string text = trim(e->value);
  if (parseDouble(text, &v)) return v;
  // Files written under a comma-decimal locale by earlier versions hold "0,5".
  const size_t comma = text.find(',');
  if (comma != std::string::npos && text.find_first_of(",.", comma + 1) == std::string::npos &&
      text.find('.') == std::string::npos) {
    std::string pointed = text;
    pointed[comma] = '.';
    if (parseDouble(pointed, &v)) return v;
  }
  return def;
}

void IniFile::writeString(const std::string& section, const std::string& key,
                          const std::string& value) {
  Section& s = sectionFor(section);
  auto [it, added] = s.index.emplace(folded(key), s.entries.size());
  if (added)
    s.entries.push_back({key, encodeValue(value), false});
  else
    s.entries[it->second].value = encodeValue(value);
}

void IniFile::writeInteger(const std::string& section, const std::string& key, long long value) {
  writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

void IniFile::writeFloat(const std::string& section, const std::string& key, float value) {
  writeString(section, key, formatShortestFloat(value));
}

std::string IniFile::text() const {
  std::ostringstream out;
  for (const std::string& l : m_preamble) out << l << "\r\n";
  for (const Section& s : m_sections) {
    out << '[' << s.name << "]\r\n";
    for (const Entry& e : s.entries) {
      if (e.raw)
        out << e.value << "\r\n";
      else
        out << e.key << '=' << e.value << "\r\n";
    }
    out << "\r\n";
  }
  return out.str();
}

bool IniFile::save(std::string* error) const {
  const std::string data = text();
  const std::string tmp = m_path + ".tmp";
  FILE* f = openFile(tmp, "wb");
  if (!f) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // The new content reaches the disk before its name replaces the old file, so that after a
  // power cut the file holds the old settings or the new ones, never nothing.
  ok = ok && syncFile(f);
  int saved = errno;
  ok = (std::fclose(f) == 0) && ok;
  if (ok && !replaceFile(tmp, m_path)) {
    saved = errno;
    ok = false;
  }
  // The rename itself is made durable too; a folder that cannot be synced (some network
  // filesystems) still holds the renamed file, so this does not fail the save.
  if (ok) syncFolderOf(m_path);
  if (!ok) {
    removeFile(tmp);
    if (error) *error = std::strerror(saved);
  }
  return ok;
}

}  // namespace orv
