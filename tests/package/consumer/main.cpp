// A host program of its own: it loads the dynamic-block module through the
// host's module loader (which starts it), checks that the evaluation graph's
// class is registered under its record name and makes database objects,
// then unloads the module and checks that the class went with it.
#include "framework/eval_graph.h"
#include "pzbase/module.h"
#include "pzbase/rxclass.h"
#include "pzdb/object.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Answers null when the class is registered as it should be, or what is wrong.
const char* graphClassFault() {
  PzRxClass* graph = pzrxFindPzRxClass(PzDbEvalGraph::className());
  if (!graph)
    return "the evaluation graph's class is not registered";
  if (!graph->dxfName() || std::wcscmp(graph->dxfName(), L"ACAD_EVALUATION_GRAPH") != 0)
    return "the evaluation graph's class has another record name";
  PzSmartPtr<PzRxObject> object = graph->create();
  if (!object || !object->isKindOf(PzDbObject::desc()))
    return "the evaluation graph's class makes no database object";
  return nullptr;
}

} // namespace

int main() {
  PzLoadedModule loaded;
  std::string why;
  if (pzrxLoadModule(PZDYN_MODULE, loaded, &why) != Pzen::eOk) {
    std::fprintf(stderr, "consumer: cannot load %s: %s\n", PZDYN_MODULE, why.c_str());
    return 1;
  }
  const char* fault = graphClassFault();
  pzrxUnloadModule(loaded);
  if (!fault && pzrxFindPzRxClass(PzDbEvalGraph::className()))
    fault = "the evaluation graph's class outlives the module";
  if (fault) {
    std::fprintf(stderr, "consumer: %s\n", fault);
    return 1;
  }
  std::printf("consumer: loaded, checked and unloaded %s\n", PZDYN_MODULE);
  return 0;
}
