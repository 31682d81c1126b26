#pragma once

// EPANET input files of a drawn network, for the hydraulic solver every tool of the field reads:
// each node becomes a junction, each pipe attached at both ends a pipe, with its length in
// metres, its diameter in millimetres and the Hazen-Williams roughness of its material.

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/types.h"

class TpwCreator;
class TpwDataMod;

// Hazen-Williams roughness C of the materials Ductor3 offers.
struct TRoughness {
  const char* Material;
  double C;
};
inline constexpr TRoughness RoughnessTable[] = {{"PVC", 150}, {"St", 120}, {"GG", 100}, {"GGG", 140}, {"AZ", 140}};
// What a material not in the table gets (and the export says so).
inline constexpr double DefaultRoughness = 130;

// The roughness of a material; Known tells whether the table had it.
double Roughness(const std::string& Material, bool& Known);

struct TEpanetExport {
  Integer Junctions = 0;
  Integer Pipes = 0;
  // Pipes left out and materials not known, one line each, for the user.
  std::vector<std::string> Warnings;
};

// --- reading --------------------------------------------------------------------------------

// A file EPANET's input format does not allow, with the line where it shows (0 for the file as
// a whole).
class EEpanetError : public std::runtime_error {
public:
  EEpanetError(Integer Line, const std::string& Message)
      : std::runtime_error(Line > 0 ? "line " + std::to_string(Line) + ": " + Message : Message), Line(Line) {}
  Integer Line;
};

enum class TEpanetNodeKind { Junction, Reservoir, Tank };
enum class TEpanetLinkKind { Pipe, Pump, Valve };

struct TEpanetNode {
  std::string ID;
  TEpanetNodeKind Kind = TEpanetNodeKind::Junction;
  bool Placed = false;  // has coordinates
  double X = 0;
  double Y = 0;
};

struct TEpanetLink {
  std::string ID;
  TEpanetLinkKind Kind = TEpanetLinkKind::Pipe;
  Integer Node1 = 0;  // indices into the nodes
  Integer Node2 = 0;
  double Length = 0;    // metres
  double Diameter = 0;  // millimetres (0 for a pump)
  double Roughness = 0;
};

struct TEpanetNetwork {
  std::vector<TEpanetNode> Nodes;
  std::vector<TEpanetLink> Links;
};

// The largest file, and the most nodes and links, a network may bring.
inline constexpr Integer MaxEpanetBytes = 64 * 1024 * 1024;
inline constexpr Integer MaxEpanetItems = 1'000'000;

// Reads the sections a drawing needs: junctions, reservoirs, tanks, pipes, pumps, valves,
// coordinates and the units; everything else is passed over. US units (feet, inches) are turned
// into metres and millimetres. Raises EEpanetError.
TEpanetNetwork ReadEpanet(const std::string& Text);
// The material of the table whose roughness is nearest.
std::string MaterialOf(double Roughness);

// Writes the network of Module: junctions are the objects of NodeCreator, pipes every line
// object attached to two of them. Y is written upwards, as EPANET draws it, whatever way the
// drawing's axis points (FlippedY tells).
TEpanetExport WriteEpanet(TpwDataMod& Module, TpwCreator* NodeCreator, bool FlippedY, std::ostream& Out,
                          TpwCreator* SourceCreator = nullptr);
