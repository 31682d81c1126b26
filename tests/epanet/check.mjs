// Reads an EPANET input file with the real EPANET 2.2 engine (epanet-js) and prints what the
// engine sees, one fact per line, for the tests to compare:
//   junctions N / reservoirs N / pipes N / pipe ID NODE1 NODE2 LENGTH DIAMETER
// With --solve, a reservoir is joined to the first junction and the hydraulics are solved:
//   solved
// Any error of the engine ends the script with its message and exit code 1.
import { Project, Workspace, CountType, NodeType, LinkType, LinkProperty, NodeProperty } from "epanet-js";
import fs from "fs";

const [file, option] = process.argv.slice(2);
const ws = new Workspace();
if (ws.loadModule) await ws.loadModule();
const model = new Project(ws);
ws.writeFile("net.inp", fs.readFileSync(file, "utf8"));
try {
  model.open("net.inp", "report.rpt", "out.bin");
  const nodes = model.getCount(CountType.NodeCount);
  const links = model.getCount(CountType.LinkCount);
  let junctions = 0;
  let reservoirs = 0;
  for (let i = 1; i <= nodes; i++) {
    const type = model.getNodeType(i);
    if (type === NodeType.Junction) junctions++;
    else reservoirs++;
  }
  console.log(`junctions ${junctions}`);
  console.log(`reservoirs ${reservoirs}`);
  console.log(`pipes ${links}`);
  for (let i = 1; i <= links; i++) {
    const [n1, n2] = Object.values(model.getLinkNodes(i));
    console.log(`pipe ${model.getLinkId(i)} ${model.getNodeId(n1)} ${model.getNodeId(n2)} ` +
                `${model.getLinkValue(i, LinkProperty.Length).toFixed(3)} ${model.getLinkValue(i, LinkProperty.Diameter).toFixed(1)}`);
  }
  if (option === "--solve") {
    const r = model.addNode("R0", NodeType.Reservoir);
    model.setNodeValue(r, NodeProperty.Elevation, 50);
    model.addLink("P0", LinkType.Pipe, "R0", model.getNodeId(1));
    for (let i = 1; i <= nodes; i++) model.setNodeValue(i, NodeProperty.BaseDemand, 1);
    model.solveH();
    console.log("solved");
  }
  model.close();
} catch (e) {
  console.log(`error ${e.message}`);
  process.exit(1);
}
