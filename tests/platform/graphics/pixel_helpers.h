#pragma once

// Small helpers for tests that paint into a bitmap and look at its pixels.

#include <vector>

#include "platform/graphics/pictures.h"

// A white bitmap of the given size whose canvas has a device context ready.
inline HDC WhiteBitmap(TBitmap& Bitmap, Integer Width, Integer Height) {
  Bitmap.SetSize(Width, Height);
  return Bitmap.Canvas()->Handle();
}

// Every pixel, row by row, read in device pixels whatever mapping or clip a test has set.
inline std::vector<COLORREF> Snapshot(TBitmap& Bitmap) {
  HDC dc = Bitmap.Canvas()->Handle();
  SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SelectClipRgn(dc, nullptr);
  std::vector<COLORREF> pixels;
  for (Integer y = 0; y < Bitmap.Height(); ++y)
    for (Integer x = 0; x < Bitmap.Width(); ++x) pixels.push_back(GetPixel(dc, x, y));
  RestoreDC(dc, -1);
  return pixels;
}

// The device-pixel bounds (right and bottom exclusive) of every pixel that is not white.
inline TRect InkBounds(TBitmap& Bitmap) {
  const std::vector<COLORREF> pixels = Snapshot(Bitmap);
  TRect r{MaxInt, MaxInt, -MaxInt, -MaxInt};
  for (Integer y = 0; y < Bitmap.Height(); ++y)
    for (Integer x = 0; x < Bitmap.Width(); ++x)
      if (pixels[static_cast<std::size_t>(y * Bitmap.Width() + x)] != 0xFFFFFF) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r;
}

inline int CountPixels(TBitmap& Bitmap, COLORREF Color) {
  int n = 0;
  for (COLORREF c : Snapshot(Bitmap)) n += c == Color;
  return n;
}
