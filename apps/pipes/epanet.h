#pragma once

// EPANET input files of a drawn network, for the hydraulic solver every tool of the field reads:
// each node becomes a junction, each pipe attached at both ends a pipe, with its length in
// metres, its diameter in millimetres and the Hazen-Williams roughness of its material.

#include <ostream>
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

// Writes the network of Module: junctions are the objects of NodeCreator, pipes every line
// object attached to two of them. Y is written upwards, as EPANET draws it, whatever way the
// drawing's axis points (FlippedY tells).
TEpanetExport WriteEpanet(TpwDataMod& Module, TpwCreator* NodeCreator, bool FlippedY, std::ostream& Out);
