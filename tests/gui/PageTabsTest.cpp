// The tab strips as page tab lists: every way of activating a tab shows its page.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "FlightControlPage.h"
#include "InstrumentPage.h"
#include "MainWindowFixture.h"
#include "PageControl.h"
#include "Part.h"

namespace {

using PageTabs = MainWindowFixture;

// The ways a user can activate a tab: the mouse, a keyboard walk ending in Return or Space, and
// the two accessibility actions.
enum class Way { Click, ArrowsThenEnter, ArrowsThenSpace, AccessiblePress, AccessibleToggle };

/// Moves the keyboard focus from the current tab to `target` with the arrow keys, the way a
/// keyboard user walks the strip, and checks that walking alone changes no page.
void walkTo(PageControl* pc, int target) {
  // Focus starts on the current tab's button, as it would after tabbing into the strip, since only
  // that button takes Tab focus.
  QToolButton* current = pc->tabButton(pc->currentIndex());
  current->setFocus(Qt::TabFocusReason);
  // The walk follows visualOrder rather than the index, because the arrow keys move along the
  // strip as it is drawn; from and to are positions in that list.
  const QList<int> order = pc->visualOrder();
  const int from = order.indexOf(pc->currentIndex());
  const int to = order.indexOf(target);
  const int before = pc->currentIndex();
  // Each step sends Down or Up to whichever widget has focus at that moment, so the strip itself
  // must move focus to the neighbouring button; a null focus stops the walk at the check.
  for (int i = from; i != to; i += (to > from ? 1 : -1)) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, to > from ? Qt::Key_Down : Qt::Key_Up);
  }
  // A failed ASSERT here returns only from this helper; the caller's checks still run and report
  // their own failures.
  ASSERT_EQ(QApplication::focusWidget(), pc->tabButton(target));
  EXPECT_EQ(pc->currentIndex(), before) << "moving the focus does not switch pages";
}

// Activates the tab at index by one way only; checking the outcome is left to the caller.
void activate(PageControl* pc, int index, Way way) {
  QToolButton* b = pc->tabButton(index);
  switch (way) {
    case Way::Click:
      QTest::mouseClick(b, Qt::LeftButton);
      break;
    case Way::ArrowsThenEnter:
    case Way::ArrowsThenSpace:
      walkTo(pc, index);
      QTest::keyClick(QApplication::focusWidget(),
                      way == Way::ArrowsThenEnter ? Qt::Key_Return : Qt::Key_Space);
      break;
    case Way::AccessiblePress:
    case Way::AccessibleToggle: {
      // Before acting, the accessible side must report the PageTab role, a name equal to the tab
      // text, and an action interface; press and toggle must both switch the page.
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->role(), QAccessible::PageTab);
      EXPECT_EQ(a->text(QAccessible::Name), pc->tabText(index));
      ASSERT_NE(a->actionInterface(), nullptr);
      a->actionInterface()->doAction(way == Way::AccessiblePress
                                         ? QAccessibleActionInterface::pressAction()
                                         : QAccessibleActionInterface::toggleAction());
      break;
    }
  }
}

TEST_F(PageTabs, EveryWayOfActivatingATabShowsItsPage) {
  MainWindow* w = start();
  // The window is made active so the key clicks of the keyboard ways reach the focused tab button.
  w->activateWindow();
  QApplication::setActiveWindow(w);
  struct Case {
    bool nested;
    const char* caption;
  };
  // Nested tabs belong to RzPageControl_otherfun, which lives on TabSheet_other of the outer
  // control.
  const Case tabs[] = {{false, "数据波形"},
                       {false, "程序设置"},
                       {false, "基本收发"},
                       {true, "帮助信息"},
                       {true, "MavLink"}};
  const std::pair<Way, const char*> ways[] = {{Way::Click, "click"},
                                              {Way::ArrowsThenEnter, "arrows, Enter"},
                                              {Way::ArrowsThenSpace, "arrows, Space"},
                                              {Way::AccessiblePress, "accessible press"},
                                              {Way::AccessibleToggle, "accessible toggle"}};
  // Every way is tried on every tab, five by five, and each pass starts from another page.
  for (const auto& way : ways) {
    for (const Case& c : tabs) {
      PageControl* pc = c.nested ? part<PageControl>(w, "RzPageControl_otherfun")
                                 : part<PageControl>(w, "RzPageControl_form");
      // The outer control is first switched to TabSheet_other, so the nested strip is visible and
      // its buttons can take clicks and focus.
      if (c.nested)
        part<PageControl>(w, "RzPageControl_form")
            ->setCurrentWidget(part<QWidget>(w, "TabSheet_other"));
      // Start elsewhere so that the activation has something to change.
      pc->setCurrentIndex(pc->currentIndex() == 0 ? 1 : 0);
      // The index is found by caption, so the test does not depend on tab order; if two tabs share
      // a caption, the last one wins.
      int index = -1;
      for (int i = 0; i < pc->count(); ++i)
        if (pc->tabText(i) == QString::fromUtf8(c.caption)) index = i;
      ASSERT_GE(index, 0) << c.caption;
      activate(pc, index, way.first);
      const std::string what = std::string(c.caption) + " by " + way.second;
      EXPECT_EQ(pc->currentIndex(), index) << what;
      EXPECT_TRUE(pc->tabButton(index)->isChecked()) << what;
      EXPECT_TRUE(pc->widget(index)->isVisible()) << what;
      // Only the current tab takes part in the Tab chain.
      for (int i = 0; i < pc->count(); ++i)
        EXPECT_EQ(pc->tabButton(i)->focusPolicy() == Qt::StrongFocus, i == index) << what;
    }
  }
}

TEST_F(PageTabs, StripIsAPageTabList) {
  MainWindow* w = start();
  // The strip is looked up as the child named pageStrip of the outer control, and its accessible
  // role must be a page tab list.
  QWidget* strip = part<PageControl>(w, "RzPageControl_form")->findChild<QWidget*>("pageStrip");
  ASSERT_NE(strip, nullptr);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(strip);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::PageTabList);
}

}  // namespace

// Behind another page of the shown window, the instrument tick sleeps and the stick is looked at
// a few times a second; showing either page brings its own cadence back.
TEST_F(PageTabs, PagesBehindOthersWakeTheProgramRarely) {
  MainWindow* w = start();
  auto* pc = part<PageControl>(w, "RzPageControl_form");
  // Switches the outer control to the page with this caption and asserts that it really became
  // current.
  auto show = [&](const char* caption) {
    for (int i = 0; i < pc->count(); ++i)
      if (pc->tabText(i) == QString::fromUtf8(caption)) pc->setCurrentIndex(i);
    ASSERT_EQ(pc->tabText(pc->currentIndex()), QString::fromUtf8(caption));
  };
  auto* instruments = w->page<InstrumentPage>();
  auto* control = w->page<FlightControlPage>();
  // Each page is shown in turn first, so both timers are at their normal cadence before they are
  // put behind another page.
  show("飞控状态");
  show("飞行控制");
  EXPECT_EQ(control->tim_updata.interval(), FlightControlPage::kTickMs);
  show("程序设置");
  // The waits allow up to two seconds for the change: the instrument timer stops, while the
  // control timer keeps running at kWaitingTickMs.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !instruments->tim_ui.isActive(); }, 2000));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return control->tim_updata.interval() == FlightControlPage::kWaitingTickMs; }, 2000));
  EXPECT_TRUE(control->tim_updata.isActive());
  // Bringing each page to the front restores its own cadence: the instrument timer runs again and
  // the control tick is back to kTickMs.
  show("飞控状态");
  EXPECT_TRUE(instruments->tim_ui.isActive());
  show("飞行控制");
  EXPECT_EQ(control->tim_updata.interval(), FlightControlPage::kTickMs);
}
