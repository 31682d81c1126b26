#pragma once

// What the drag benchmarks share: one mouse step per iteration with the left button held, to and
// fro by a pixel, so that every step moves the dragged objects and nothing drifts.

#include <benchmark/benchmark.h>

#include "platform/ui/input.h"
#include "platform/ui/window.h"

inline void DragToAndFro(benchmark::State& State, HWND Box, TPoint Start) {
  InjectMouseMove(Box, Start);
  ProcessMessages();
  InjectMousePress(Box, TInjectedButton::Left, Start);
  int step = 0;
  for (auto _ : State) {
    step = 1 - step;
    InjectMouseMove(Box, {Start.X + step, Start.Y + step}, MK_LBUTTON);
  }
  InjectMouseRelease(Box, TInjectedButton::Left, Start);
}
