#pragma once

// Shapes drawn rotated. The platform draws rectangles, ellipses and arcs only with axis-parallel
// sides, so each shape becomes a list of points turned about a centre and goes to Polygon or
// Polyline; metafile pictures are played record by record with their geometry and fonts turned.
//
// All coordinates are logical units of the device context (world units under the drawing box's
// mapping). Angles are radians; positive angles turn clockwise on a screen whose Y axis points
// down.

#include <memory>

#include "geometry/record_list.h"
#include "platform/core/types.h"
#include "platform/graphics/gdi.h"

class TMetafile;

// A full ellipse has 2 × EllipseSteps points; arcs advance by pi / EllipseSteps per point.
inline constexpr Integer EllipseSteps = 16;

// What the rotated playback hands to its record callback: the angle and the centre of rotation
// in device coordinates of the target context.
struct TRotatedPlayInfo {
  double Angle = 0.0;
  TPoint Center;
};

// Point-list builders: R is the shape's bounding rectangle before rotation, C the centre of
// rotation, A the angle. Each returns a new list.
std::unique_ptr<TPointList> RotatedEllipsePoints(const TRect& R, const TPoint& C, double A);
std::unique_ptr<TPointList> RotatedRectPoints(const TRect& R, const TPoint& C, double A);
// W and H are the width and height of the corner ellipse.
std::unique_ptr<TPointList> RotatedRoundRectPoints(const TRect& R, Integer W, Integer H, const TPoint& C, double A);
// From the direction of End to the direction of Start along the ellipse inscribed in R, with
// growing parametric angle: counter-clockwise from Start to End on the screen.
std::unique_ptr<TPointList> RotatedArcPoints(const TRect& R, const TPoint& Start, const TPoint& End,
                                             const TPoint& C, double A);
// The arc's points followed by the ellipse's centre.
std::unique_ptr<TPointList> RotatedPiePoints(const TRect& R, const TPoint& Start, const TPoint& End,
                                             const TPoint& C, double A);

// Drawing with the pen and brush selected in DC.
void DrawRotatedRect(HDC DC, const TRect& R, const TPoint& C, double A);
void DrawRotatedRoundRect(HDC DC, const TRect& R, Integer W, Integer H, const TPoint& C, double A);
// A circle stays a true circle of the platform, moved to its rotated centre.
void DrawRotatedEllipse(HDC DC, const TRect& R, const TPoint& C, double A);
void DrawRotatedArc(HDC DC, const TRect& R, const TPoint& Start, const TPoint& End, const TPoint& C, double A);
void DrawRotatedChord(HDC DC, const TRect& R, const TPoint& Start, const TPoint& End, const TPoint& C, double A);
void DrawRotatedPie(HDC DC, const TRect& R, const TPoint& Start, const TPoint& End, const TPoint& C, double A);

// Plays Metafile into (0, 0, its width, its height) rotated by A about C, where C is in device
// coordinates of DC.
void PlayRotatedMetafile(HDC DC, const TMetafile& Metafile, const TPoint& C, double A);
