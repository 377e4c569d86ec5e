// The log panel: repeated lines counted on one line, and a bounded history.
#include <gtest/gtest.h>

#include <QStringList>

#include "LogPanel.h"

namespace {

TEST(LogPanelTest, RepeatedLinesCollapseIntoOneWithACount) {
  LogPanel log;
  const QStringList in = {"a", "send failed", "send failed", "send failed", "b", "send failed",
                          "b"};
  for (const QString& line : in) log.addLine(line);
  EXPECT_EQ(log.toPlainText().split('\n'),
            (QStringList{"a", QStringLiteral("send failed (×3)"), "b", "send failed", "b"}));
  log.clear();  // a cleared panel starts counting afresh
  log.addLine("b");
  EXPECT_EQ(log.toPlainText(), "b");
}

TEST(LogPanelTest, KeepsABoundedHistory) {
  LogPanel log;
  for (int i = 0; i < LogPanel::kMaxLines + 300; ++i) log.addLine(QString::number(i));
  for (int i = 0; i < 1000; ++i) log.addLine("again");
  const QStringList lines = log.toPlainText().split('\n');
  EXPECT_EQ(lines.size(), LogPanel::kMaxLines);
  EXPECT_EQ(lines.first(), QString::number(301));
  EXPECT_EQ(lines.last(), QStringLiteral("again (×1000)"));
}

}  // namespace
