#pragma once
#include <QString>

class MainWindow;

/// Walks through every tab of the main window and takes a picture of the whole screen for each
/// (ImageMagick's `import -window root`), then closes the window. Used for documentation and
/// for looking at the pages under Xvfb.
void startScreenshotTour(MainWindow* window, const QString& outDir, int settleMs);
