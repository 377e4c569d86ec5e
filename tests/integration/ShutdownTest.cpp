// The window goes away while a PID upload waits for its acknowledgement: the pages and their
// workers must be gone before the state they use.
#include <QComboBox>
#include <QTest>
#include <QToolButton>

#include "FcSettingsPage.h"
#include "MainWindowFixture.h"
#include "Part.h"
#include "PtyPair.h"
#include "UplinkSend.h"

namespace {

class Shutdown : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    m_savedTimeout = ACK_TIMEOUT.load();
    ACK_TIMEOUT = 60000;  // the peer never answers: the worker stays in its wait
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    ACK_TIMEOUT = m_savedTimeout;
  }
  int m_savedTimeout = 1000;
};

TEST_F(Shutdown, PagesAndWorkersGoBeforeTheSharedState) {
  for (const bool closeFirst : {false, true}) {
    SCOPED_TRACE(closeFirst ? "closed, then destroyed" : "destroyed without closing");
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    MainWindow* w = start();
    part<QComboBox>(w, "cbb_comname")->setEditText(pty.slavePath());
    part<QComboBox>(w, "cbb_baud")->setEditText("115200");
    QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
    ASSERT_TRUE(w->Link_OK());
    FcSettingsPage* page = w->page<FcSettingsPage>();
    answers << 0;  // write the start values, as asked
    page->btn_write_set->click();
    ASSERT_EQ(pty.read(23, 5000).size(), 23) << "the first PID frame goes out";
    ASSERT_TRUE(page->uploader().isRunning());

    // Whether the shared state still lived when the settings page (and its uploader) died.
    std::weak_ptr<const bool> state = w->state().lifetime;
    int pagesDestroyed = 0;
    bool stateAliveThen = false;
    QObject::connect(page, &QObject::destroyed, [&] {
      ++pagesDestroyed;
      stateAliveThen = !state.expired();
    });
    if (closeFirst) ASSERT_TRUE(w->close());
    window.reset();
    EXPECT_EQ(pagesDestroyed, 1);
    EXPECT_TRUE(stateAliveThen);
    EXPECT_TRUE(state.expired());
    // Nothing more reaches the wire once the window is gone.
    EXPECT_TRUE(pty.read(1, 200).isEmpty());
  }
}

}  // namespace
