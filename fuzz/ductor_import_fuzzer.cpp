// EPANET input files imported through Ductor3's form over a drawing just opened. A
// file the reader refuses leaves the drawing, its layers menu, its view and its saved state as
// they were. A network that is imported has every node of the file; undoing the import gives
// back the drawing's bytes; its export reads again to the same nodes under the same IDs, with
// every link of the file either written or named in the export's warnings. Whether the real engine
// accepts the export where it accepted the file is checked over the corpus by
// scripts/fuzz_engine.sh.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string_view>

#include "apps/pipes/epanet.h"
#include "fuzz/ductor_form.h"

namespace {

std::vector<std::string> NodeIDs(const TEpanetNetwork& Network) {
  std::vector<std::string> ids;
  for (const TEpanetNode& node : Network.Nodes) ids.push_back(node.ID);
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  fuzz::DuctorHarness& d = fuzz::Ductor();
  std::optional<TEpanetNetwork> network;
  try {
    network = ReadEpanet(std::string(reinterpret_cast<const char*>(Data), Size));
  } catch (const EEpanetError&) {
  }
  const bool modified = d.form->Modified();
  const fuzz::LayeredState before = d.State();
  const double scale = d.form->pwDrawbox1->ScaleSetting()->Scale();
  const std::string& input = fuzz::ScratchFile("inp");
  fuzz::WriteFile(input, Data, Size);
  const bool imported = d.form->ImportEpanet(input);
  if (imported != network.has_value()) fuzz::Violated("the import and the reader disagree on whether the file is a network");
  if (!imported) {
    if (!(d.State() == before)) fuzz::Violated("a failed import changed the drawing, its menu or its view");
    if (d.form->Modified() != modified) fuzz::Violated("a failed import changed whether the drawing is saved");
    return 0;
  }
  d.Paint();

  std::ostringstream out;
  const TEpanetExport written = WriteEpanet(*d.form->DataMod, d.form->Node, d.form->pwDrawbox1->ScaleSetting()->FlippedY(), out, d.form->Source);
  TEpanetNetwork again;
  try {
    again = ReadEpanet(out.str());
  } catch (const EEpanetError&) {
    fuzz::Violated("the export of an imported network cannot be imported");
  }
  if (NodeIDs(again) != NodeIDs(*network)) fuzz::Violated("the export of an imported network names other nodes");
  const auto leftOut = std::count_if(written.Warnings.begin(), written.Warnings.end(),
                                     [](const std::string& W) { return W.find("left out") != std::string::npos; });
  if (static_cast<std::size_t>(written.Pipes) != again.Links.size() || written.Pipes + leftOut != static_cast<Int64>(network->Links.size()))
    fuzz::Violated("a link of an imported network is lost from its export without a word");

  // For scripts/fuzz_engine.sh: the file and its export side by side, for the real engine to read.
  if (const char* dir = std::getenv("PLOTWERK_EPANET_EXPORTS")) {
    const std::string name = std::string(dir) + "/" + std::to_string(std::hash<std::string_view>{}({reinterpret_cast<const char*>(Data), Size}));
    fuzz::WriteFile(name + ".in.inp", Data, Size);
    const std::string text = out.str();
    fuzz::WriteFile(name + ".out.inp", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }

  // Texts that are not drawn at world size keep their size as measured at the last scale the view
  // changed to, so the drawing is compared measured at the scale it had.
  d.form->Undo1->Click();
  d.MeasureAt(scale);
  if (fuzz::Body(*d.form->DataMod) != before.body) fuzz::Violated("undoing an import does not give back the drawing");
  if (d.form->Modified() != modified) fuzz::Violated("undoing an import does not give back the saved state");
  return 0;
}
