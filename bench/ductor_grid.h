#pragma once

// The network the Ductor3 benchmarks build through the kit: Side × Side nodes 400 × 300 units
// apart, each joined by a pipe to its right neighbour (the last of a row to the first of it), every
// node and pipe with the label Ductor3 gives it.

#include <vector>

#include "apps/pipes/ductor_form.h"
#include "objects/line_object.h"

inline std::vector<TpwObject*> BuildGrid(TForm2& Form, int Side) {
  std::vector<TpwObject*> nodes;
  nodes.reserve(static_cast<std::size_t>(Side) * static_cast<std::size_t>(Side));
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) nodes.push_back(Form.Node->CreateObjectAt({x * 400, y * 300}));
  for (int i = 0; i < Side * Side; ++i) {
    auto* pipe = static_cast<TLineObj*>(Form.Pipe->NewObject());
    pipe->SetMaster(nodes[static_cast<std::size_t>(i)]);
    pipe->SetEndMaster(nodes[static_cast<std::size_t>(i % Side == Side - 1 ? i - (Side - 1) : i + 1)]);
    Form.Pipe->InsertObject(pipe);
  }
  return nodes;
}
