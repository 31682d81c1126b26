#include <gtest/gtest.h>

#include "platform/ui/private/qt_window.h"

// Widgets need their application before the first test builds a window.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  EnsureWidgetApplication();
  return RUN_ALL_TESTS();
}
