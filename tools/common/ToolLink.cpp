/*
 * Connects a command-line tool to one serial port through the program's LinkServices. Bytes that
 * arrive on the port go to the FrameParser, which updates telemetry, the acknowledgement channel
 * and the boot state, and calls the ParserHooks overrides here. Those overrides turn the calls
 * into Qt signals and log lines. open resets the parser and boot state for each port. Losing the
 * port marks the link down and emits portLost with an English reason.
 */
#include "ToolLink.h"

#include <QFileInfo>
#include <QSerialPort>

#include "BootHandshake.h"

ToolLink::ToolLink(LogSink log, QObject* parent)
    : QObject(parent),
      m_log(std::move(log)),
      m_services(std::make_unique<LinkServices>(this)),
      m_parser(m_tele, *this) {
  // The services are registered globally; the destructor unregisters them only if they are still
  // the registered ones.
  setLinkServices(m_services.get());
  m_parser.setAckChannel(&m_ack);
  m_parser.setBootLink(&m_boot);
  connect(m_services->ComPort1, &QSerialPort::readyRead, this, &ToolLink::readPort);
  // A lost port sets Link_OK to false first, so isOpen reports false before portLost is emitted.
  connect(m_services.get(), &LinkServices::portLost, this, [this](const QString& reason) {
    m_services->Link_OK = false;
    // The services name the cause in the program's words; the tools speak English.
    if (reason == QStringLiteral("设备已移除"))
      m_lost = QStringLiteral("device removed");
    else if (reason == QStringLiteral("读取出错"))
      m_lost = QStringLiteral("read error");
    else if (reason == QStringLiteral("写入出错"))
      m_lost = QStringLiteral("write error");
    else
      m_lost = reason;
    emit portLost(m_lost);
  });
}

ToolLink::~ToolLink() {
  close();
  // The next port's link may have registered its services already.
  if (linkServices() == m_services.get()) setLinkServices(nullptr);
}

ToolLink::Open ToolLink::open(const QString& port, int baud, QString* why) {
  close();
  m_port = port;
  m_baud = baud;
  m_lost.clear();
  m_parser.reset();
  // Cleared so that boot answers from an earlier port do not carry over.
  m_boot = {};
  // A path that does not exist is reported as NoDevice before any open is tried.
  if (!QFileInfo::exists(port)) {
    *why = QStringLiteral("no such device");
    return Open::NoDevice;
  }
  QSerialPort* p = m_services->ComPort1;
  // Zero means an unlimited read buffer in QSerialPort, so incoming bytes are not dropped before
  // readPort takes them.
  p->setReadBufferSize(0);
  if (!m_services->openPort(port, baud, why)) {
    *why = QStringLiteral("cannot open the port: %1").arg(p->errorString());
    // DeviceNotFoundError maps to NoDevice; any other error is Failed.
    return p->error() == QSerialPort::DeviceNotFoundError ? Open::NoDevice : Open::Failed;
  }
  m_services->Link_Model = T_Link_Model::COM;
  m_services->Link_OK = true;
  return Open::Ok;
}

void ToolLink::close() {
  m_services->Link_OK = false;
  m_services->closePort();
}

// The link is open only while both the flag and the port itself say so.
bool ToolLink::isOpen() const { return m_services->Link_OK && m_services->ComPort1->isOpen(); }

void ToolLink::readPort() {
  QSerialPort* p = m_services->ComPort1;
  if (!p->isOpen()) return;
  const QByteArray chunk = p->readAll();
  m_parser.AnalyseFrames(reinterpret_cast<const uint8_t*>(chunk.constData()), size_t(chunk.size()));
}

void ToolLink::appendLog(const QString& text) {
  if (m_log) m_log(text);
}

void ToolLink::reportError(const QString& text) {
  if (m_log) m_log(text);
}

void ToolLink::pidFrame(int n, const int16_t (&values)[9]) {
  // The C array is copied into a std::array so the values can travel in a signal.
  std::array<int16_t, 9> v{};
  std::copy(std::begin(values), std::end(values), v.begin());
  emit pidFrameRead(n, v);
}

void ToolLink::bootAnswered() {
  BootHandshake::answer();
  emit bootLinked();
}

void ToolLink::bootBoardInfo(const uint8_t* chars, size_t n) {
  appendLog(BootHandshake::boardInfoText(chars, n));
  emit boardText(BootHandshake::bareText(chars, n));
}

void ToolLink::bootBootInfo(const uint8_t* chars, size_t n) {
  appendLog(BootHandshake::bootInfoText(chars, n));
  emit bootText(BootHandshake::bareText(chars, n));
}
