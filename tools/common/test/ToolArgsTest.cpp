#include <gtest/gtest.h>

#include <set>

#include "ToolArgs.h"

namespace {

// Walks a command line as the tools do and writes down what each argument became:
// "name=value" for an option that takes a value, "name=?" when its value is missing,
// "name!" for a flag given with an inline value, the bare name otherwise.
QString walk(const QStringList& args) {
  static const std::set<QString> takesValue{"--port", "--baud", "--expect-board"};
  QStringList seen;
  for (tool::ArgReader r(QStringList{"tool"} + args); r.next();) {
    if (takesValue.count(r.name())) {
      QString v;
      seen << r.name() + (r.value(&v) ? "=" + v : QStringLiteral("=?"));
    } else {
      seen << r.name() + (r.hasInlineValue() ? QStringLiteral("!") : QString());
    }
  }
  return seen.join(' ');
}

TEST(ToolArgs, BothFormsOfAValueAndWhatIsNotAnOptionWithAValue) {
  const struct {
    QStringList args;
    const char* walked;
  } cases[] = {
      {{}, ""},
      {{"--port", "/dev/ttyS0", "image.bin"}, "--port=/dev/ttyS0 image.bin"},
      {{"--port=/dev/ttyS0", "image.bin"}, "--port=/dev/ttyS0 image.bin"},
      {{"--baud=115200", "--baud", "9600"}, "--baud=115200 --baud=9600"},
      // Only the first '=' splits; an empty inline value is a value.
      {{"--expect-board=a=b"}, "--expect-board=a=b"},
      {{"--expect-board="}, "--expect-board="},
      // The next argument is the value, whatever it looks like.
      {{"--port", "--json"}, "--port=--json"},
      {{"--port"}, "--port=?"},
      {{"--json", "--dry-run=1"}, "--json --dry-run!"},
      // Only long options carry inline values: operands and short options stay whole.
      {{"file=x.bin", "-x=1", "-"}, "file=x.bin -x=1 -"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(walk(c.args), QString::fromUtf8(c.walked)) << c.args.join(' ').toStdString();
}

TEST(ToolArgs, TheArgumentAsGivenSurvivesTakingItsValue) {
  tool::ArgReader r({"tool", "--bogus=1", "--port", "p"});
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.name(), "--bogus");
  EXPECT_EQ(r.given(), "--bogus=1");
  ASSERT_TRUE(r.next());
  QString v;
  ASSERT_TRUE(r.value(&v));
  EXPECT_EQ(r.given(), "--port");
  EXPECT_FALSE(r.next());
}

}  // namespace
