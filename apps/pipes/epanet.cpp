#include "apps/pipes/epanet.h"

#include <cstdio>

#include "apps/pipes/pipe_object.h"
#include "document/data_mod.h"
#include "tools/creators.h"

double Roughness(const std::string& Material, bool& Known) {
  for (const TRoughness& r : RoughnessTable)
    if (Material == r.Material) {
      Known = true;
      return r.C;
    }
  Known = false;
  return DefaultRoughness;
}

namespace {

std::string Fixed(double Value, int Decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", Decimals, Value);
  return text;
}

}  // namespace

TEpanetExport WriteEpanet(TpwDataMod& Module, TpwCreator* NodeCreator, bool FlippedY, std::ostream& Out) {
  TEpanetExport result;
  std::vector<TpwObject*> nodes;
  std::vector<TPipeObj*> pipes;
  Module.SetModuleState(Module.ModuleState() | msAllLayers);
  Module.ForEachObject(nullptr, [&](TpwObject* Obj, void*) {
    if (Obj->HasFlag(ofDeleted)) return;
    if (auto* pipe = dynamic_cast<TPipeObj*>(Obj)) pipes.push_back(pipe);
    else if (Obj->Creator() == NodeCreator) nodes.push_back(Obj);
  });
  const double up = FlippedY ? 1.0 : -1.0;

  Out << "[TITLE]\nDuctor3 network\n\n[JUNCTIONS]\n;ID\tElev\tDemand\n";
  for (TpwObject* node : nodes) Out << " " << node->ID() << "\t0\t0\n";
  result.Junctions = static_cast<Integer>(nodes.size());

  Out << "\n[PIPES]\n;ID\tNode1\tNode2\tLength\tDiameter\tRoughness\tMinorLoss\tStatus\n";
  for (TPipeObj* pipe : pipes) {
    const std::string name = "pipe " + std::to_string(pipe->ID());
    TpwObject* from = pipe->HasFlag(ofStartAttached) ? pipe->Master() : nullptr;
    TpwObject* to = pipe->HasFlag(ofEndAttached) ? pipe->EndMaster() : nullptr;
    if (from == nullptr || to == nullptr || from->Creator() != NodeCreator || to->Creator() != NodeCreator) {
      result.Warnings.push_back(name + " is not attached to a node at both ends and is left out");
      continue;
    }
    if (from == to) {
      result.Warnings.push_back(name + " starts and ends at node " + std::to_string(from->ID()) + " and is left out");
      continue;
    }
    const double length = pipe->PipeLength();
    if (length < 0.005) {
      result.Warnings.push_back(name + " has no length and is left out");
      continue;
    }
    bool known = false;
    const double c = Roughness(pipe->Material(), known);
    if (!known)
      result.Warnings.push_back(name + ": material \"" + pipe->Material() + "\" is not known, roughness " +
                                Fixed(DefaultRoughness, 0) + " is used");
    Out << " " << pipe->ID() << "\t" << from->ID() << "\t" << to->ID() << "\t" << Fixed(length, 3) << "\t"
        << pipe->DN() << "\t" << Fixed(c, 0) << "\t0\tOpen\n";
    ++result.Pipes;
  }

  Out << "\n[OPTIONS]\n Units\tLPS\n Headloss\tH-W\n\n[COORDINATES]\n;Node\tX-Coord\tY-Coord\n";
  for (TpwObject* node : nodes)
    Out << " " << node->ID() << "\t" << Fixed(node->GetMeasureX(), 3) << "\t" << Fixed(up * node->GetMeasureY(), 3)
        << "\n";
  Out << "\n[END]\n";
  return result;
}
