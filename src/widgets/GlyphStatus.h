#pragma once
#include <QLabel>
#include <QList>
#include <QPixmap>

/// A status-bar pane with an image from an image list and a caption beside it.
class GlyphStatus : public QWidget {
  Q_OBJECT
 public:
  GlyphStatus(const QList<QPixmap>* images, QWidget* parent = nullptr);
  int imageIndex() const { return m_index; }
  void setImageIndex(int index);
  QString caption() const { return m_text->text(); }
  void setCaption(const QString& text);

 private:
  const QList<QPixmap>* m_images;
  QLabel* m_icon;
  QLabel* m_text;
  int m_index = -1;
};
