#pragma once
#include <QComboBox>
#include <functional>

/// An editable port-name box that reads the port list afresh each time its list opens.
class PortNameBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> beforePopup;
  void showPopup() override {
    if (beforePopup) beforePopup();
    QComboBox::showPopup();
  }
};
