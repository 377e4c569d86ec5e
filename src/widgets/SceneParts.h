#pragma once
#include <QColor>
#include <QVector3D>

namespace Qt3DCore {
class QComponent;
class QEntity;
}  // namespace Qt3DCore
namespace Qt3DExtras {
class QCuboidMesh;
}
class QLabel;
class QWidget;

/// Small pieces shared by the program's 3-D views.
namespace sceneparts {

/// Whether an OpenGL context can be made here (never on the offscreen or minimal platform).
bool openGlAvailable();

/// The label shown in place of a 3-D view where no OpenGL context can be made.
QLabel* makeNotice(QWidget* parent);

/// One mesh entity under parent with a Phong material of colour, placed at `at` and turned by
/// `turn` (degrees about x, y and z).
Qt3DCore::QEntity* addPart(Qt3DCore::QEntity* parent, Qt3DCore::QComponent* mesh,
                           const QColor& colour, const QVector3D& at, const QVector3D& turn = {});

Qt3DExtras::QCuboidMesh* box(float x, float y, float z);

}  // namespace sceneparts
