// Registers the drawing-database classes when the library loads. Host classes
// register under their drawing-format names ("AcDbDictionary"); their records
// live as long as the process.
#include "pzdb/attribute.h"
#include "pzdb/block_reference.h"
#include "pzdb/curves.h"
#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dimension.h"
#include "pzdb/drawing_variable.h"
#include "pzdb/entity_data.h"
#include "pzdb/eval_variant.h"
#include "pzdb/hatch.h"
#include "pzdb/leader.h"
#include "pzdb/proxy.h"
#include "pzdb/services.h"
#include "pzdb/sortents_table.h"
#include "pzdb/symbol_table.h"
#include "pzdb/text.h"

namespace {

// Fills the runtime class registry while the library's static objects are being built. The
// constructor of kRegistered walks kHostClasses from top to bottom and passes each row to
// newPzRxClass, then attaches the drawing-variable extension. A row for a class that can be
// created by name carries a factory<T> function, which returns a new heap object as a raw pointer
// for its caller to own; the other rows carry null.
template <class T> PzRxObject* factory() {
  return new T;
}

// One row of the table. The parent is given by name, so rows need no pointers to one another.
struct HostClass {
  const wchar_t* name;
  const wchar_t* parent;
  // Null for classes that are not to be created through the registry, such as AcDbEntity or
  // AcDbDimension.
  PzPseudoConstructor create;
  // May be null, so code that reads a class's DXF name must test it, as pzObjectToProxy does.
  const wchar_t* dxfName;
};

// Every parent stands above its children, apart from PzRxObject, which has no row here; put a new
// class below its parent. DXF names are not unique: three rows share TABLE and two share
// DIMENSION, so such a name alone does not settle the class.
const HostClass kHostClasses[] = {
    {L"PzGiDrawable", L"PzRxObject", nullptr, nullptr},
    {L"AcDbObject", L"PzGiDrawable", &factory<PzDbObject>, L"OBJECT"},
    {L"AcDbDatabase", L"PzRxObject", nullptr, nullptr},
    {L"PzResBuf", L"PzRxObject", &factory<PzResBuf>, nullptr},
    {L"AcDbEvalVariant", L"PzRxObject", &factory<PzDbEvalVariant>, nullptr},
    {L"AcDbDictionary", L"AcDbObject", &factory<PzDbDictionary>, L"DICTIONARY"},
    {L"AcDbXrecord", L"AcDbObject", &factory<PzDbXrecord>, L"XRECORD"},
    {L"AcDbSymbolTable", L"AcDbObject", nullptr, L"TABLE"},
    {L"AcDbSymbolTableRecord", L"AcDbObject", nullptr, nullptr},
    {L"AcDbRegAppTable", L"AcDbSymbolTable", &factory<PzDbRegAppTable>, L"TABLE"},
    {L"AcDbRegAppTableRecord", L"AcDbSymbolTableRecord", &factory<PzDbRegAppTableRecord>, L"APPID"},
    {L"AcDbProxyObject", L"AcDbObject", &factory<PzDbProxyObject>, L"ACAD_PROXY_OBJECT"},
    {L"DynBlocksTools", L"PzRxObject", nullptr, nullptr},
    {L"PzDynBlocksSvr", L"PzRxObject", nullptr, nullptr},
    {L"AcDbEntity", L"AcDbObject", nullptr, nullptr},
    {L"AcDbLine", L"AcDbEntity", &factory<PzDbLine>, L"LINE"},
    {L"AcDbArc", L"AcDbEntity", &factory<PzDbArc>, L"ARC"},
    {L"AcDbCircle", L"AcDbEntity", &factory<PzDbCircle>, L"CIRCLE"},
    {L"AcDbPolyline", L"AcDbEntity", &factory<PzDbPolyline>, L"LWPOLYLINE"},
    {L"AcDbText", L"AcDbEntity", &factory<PzDbText>, L"TEXT"},
    {L"AcDbMText", L"AcDbEntity", &factory<PzDbMText>, L"MTEXT"},
    {L"AcDbHatch", L"AcDbEntity", &factory<PzDbHatch>, L"HATCH"},
    {L"AcDbDimension", L"AcDbEntity", nullptr, nullptr},
    {L"AcDbAlignedDimension", L"AcDbDimension", &factory<PzDbAlignedDimension>, L"DIMENSION"},
    {L"AcDbRotatedDimension", L"AcDbDimension", &factory<PzDbRotatedDimension>, L"DIMENSION"},
    {L"AcDbLeader", L"AcDbEntity", &factory<PzDbLeader>, L"LEADER"},
    {L"AcDbMLeader", L"AcDbEntity", &factory<PzDbMLeader>, L"MULTILEADER"},
    {L"AcDbProxyEntity", L"AcDbEntity", &factory<PzDbProxyEntity>, L"ACAD_PROXY_ENTITY"},
    {L"AcDbBlockTable", L"AcDbSymbolTable", &factory<PzDbBlockTable>, L"TABLE"},
    {L"AcDbBlockTableRecord", L"AcDbSymbolTableRecord", &factory<PzDbBlockTableRecord>,
     L"BLOCK_RECORD"},
    {L"AcDbBlockBegin", L"AcDbEntity", &factory<PzDbBlockBegin>, L"BLOCK"},
    {L"AcDbBlockEnd", L"AcDbEntity", &factory<PzDbBlockEnd>, L"ENDBLK"},
    {L"AcDbBlockReference", L"AcDbEntity", &factory<PzDbBlockReference>, L"INSERT"},
    {L"AcDbAttributeDefinition", L"AcDbText", &factory<PzDbAttributeDefinition>, L"ATTDEF"},
    {L"AcDbAttribute", L"AcDbText", &factory<PzDbAttribute>, L"ATTRIB"},
    {L"AcDbSortentsTable", L"AcDbObject", &factory<PzDbSortentsTable>, L"SORTENTSTABLE"},
    {L"PzRxEventReactor", L"PzRxObject", nullptr, nullptr},
    {L"PzRxEvent", L"PzRxObject", nullptr, nullptr},
    {L"PzDbUtilityService", L"PzRxObject", nullptr, nullptr},
    {L"PzDbContainerService", L"PzRxObject", nullptr, nullptr},
    {L"PzDbEntityDataReader", L"PzRxObject", nullptr, nullptr},
    {L"AcDbDrawingVariable", L"AcDbObject", &factory<PzDbDrawingVariable>, L"DRAWINGVARIABLE"},
    {L"AcDbConstraintsInterfacePE", L"PzRxObject", nullptr, nullptr},
};

struct RegisterHostClasses {
  RegisterHostClasses() {
    for (const HostClass& cls : kHostClasses)
      newPzRxClass(cls.name, cls.parent, 0, 0, 0, cls.create, cls.dxfName, L"", nullptr, nullptr,
                   nullptr);
    // Runs after the loop so that AcDbDrawingVariable, near the end of the table, is registered by
    // then.
    pzdbAttachDrawingVariableExtension();
  }
};

// Holds no data; building it is what runs the registration. It must stay below kHostClasses, whose
// rows its constructor reads.
const RegisterHostClasses kRegistered;

} // namespace
