// EPANET input files, as Ductor3's import reads them: any text is read whole or refused with the
// line where it goes wrong, and what is read is a network of at least one node whose links join
// nodes it has, with finite lengths, diameters and coordinates in metres and millimetres.

#include <cmath>
#include <cstdlib>
#include <string>

#include "apps/pipes/epanet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  try {
    const TEpanetNetwork network = ReadEpanet(text);
    const auto nodes = static_cast<Integer>(network.Nodes.size());
    if (nodes == 0) std::abort();
    for (const TEpanetLink& link : network.Links) {
      if (link.Node1 < 0 || link.Node1 >= nodes || link.Node2 < 0 || link.Node2 >= nodes) std::abort();
      if (link.Kind == TEpanetLinkKind::Pipe && !(link.Length > 0 && link.Diameter > 0)) std::abort();
      if (!std::isfinite(link.Length) || !std::isfinite(link.Diameter) || !std::isfinite(link.Roughness)) std::abort();
    }
    for (const TEpanetNode& node : network.Nodes)
      if (node.ID.empty() || node.ID.size() > 31 || !std::isfinite(node.X) || !std::isfinite(node.Y)) std::abort();
    if (!network.Links.empty()) MaterialOf(network.Links.front().Roughness);
  } catch (const EEpanetError& e) {
    if (e.Line < 0) std::abort();
  }
  return 0;
}
