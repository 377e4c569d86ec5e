#include "SceneParts.h"

#include <QGuiApplication>
#include <QLabel>
#include <QOpenGLContext>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QCuboidMesh>
#include <Qt3DExtras/QPhongMaterial>

namespace sceneparts {

bool openGlAvailable() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
  QOpenGLContext ctx;
  return ctx.create();
}

QLabel* makeNotice(QWidget* parent) {
  auto* notice = new QLabel(QStringLiteral("此处无法显示三维场景（没有可用的 OpenGL）"), parent);
  notice->setObjectName("lbl_scene_notice");
  notice->setAlignment(Qt::AlignCenter);
  notice->setWordWrap(true);
  notice->setFrameShape(QFrame::Box);
  return notice;
}

Qt3DCore::QEntity* addPart(Qt3DCore::QEntity* parent, Qt3DCore::QComponent* mesh,
                           const QColor& colour, const QVector3D& at, const QVector3D& turn) {
  auto* e = new Qt3DCore::QEntity(parent);
  auto* material = new Qt3DExtras::QPhongMaterial(e);
  material->setDiffuse(colour);
  material->setAmbient(colour.darker(250));
  auto* t = new Qt3DCore::QTransform(e);
  t->setTranslation(at);
  t->setRotationX(turn.x());
  t->setRotationY(turn.y());
  t->setRotationZ(turn.z());
  e->addComponent(mesh);
  e->addComponent(material);
  e->addComponent(t);
  return e;
}

Qt3DExtras::QCuboidMesh* box(float x, float y, float z) {
  auto* m = new Qt3DExtras::QCuboidMesh;
  m->setXExtent(x);
  m->setYExtent(y);
  m->setZExtent(z);
  return m;
}

}  // namespace sceneparts
