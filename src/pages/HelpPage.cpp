#include "HelpPage.h"

#include <QBoxLayout>
#include <QFile>
#include <QTextEdit>

#include "OrvVersion.h"

namespace {

QString resourceText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}

}  // namespace

QString HelpPage::helpText() {
  // The example code is the very file that the build compiles and tests against the program's
  // own frame builders, so the help cannot drift from the protocol.
  QString text = resourceText(QStringLiteral(":/text/help.txt")) +
                 resourceText(QStringLiteral(":/text/help_example.c"));
  // The version goes under the welcome line, so that a question about the program can name it.
  const qsizetype lineEnd = text.indexOf('\n');
  text.insert(lineEnd < 0 ? text.size() : lineEnd + 1, QStringLiteral("版本：" ORVGS_VERSION "\n"));
  return text;
}

HelpPage::HelpPage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_help");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  redt_help = new QTextEdit(this);
  redt_help->setObjectName("redt_help");
  redt_help->setReadOnly(true);
  redt_help->setAcceptRichText(false);
  redt_help->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  redt_help->setLineWrapMode(QTextEdit::WidgetWidth);
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(10);
  redt_help->setFont(font);
  redt_help->setPlainText(helpText());
  lay->addWidget(redt_help);
}
