// The grip location expression: its connection record and its DWG and DXF
// data.
#include "parameters/grip_expression.h"

#include "framework/section_reader.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

// Files and copies an expression node whose own data come down to one connection: the node it
// reads from and the name it reads there. Both readers work on a GripExprData filled from the
// present record, let the stream overwrite it, and copy it back at the end. Writers take the same
// two values straight from the record. Each of the four filing methods calls PzDbImpObject on the
// implementation by qualified name, which passes over the expression layer's own part, so reader
// and writer must go on skipping it together.
PZDYN_DEFINE_MEMBERS(PzDbBlockGripExpr, L"AcDbBlockGripExpr", &PzDbEvalExpr::desc, nullptr, 25, 20,
                     pzdyn::ClassKind::kConcrete, L"BLOCKGRIPLOCATIONCOMPONENT",
                     &pzdyn::pseudoConstructor<PzDbBlockGripExpr>)

namespace {

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockGripExpr";

// The section as filed: (int32 node id)(source name); DXF 91 and 300.
struct GripExprData {
  // Starts from the present record, so a DXF section with only 300 changes the source name and
  // keeps the node id.
  explicit GripExprData(const PzDbBlockGripExprImpl& impl)
      : nodeId(impl.connectionPoint(0).nodeId), sourceName(impl.connectionPoint(0).sourceName) {}
  // The record's own name and data type are not filed; they stay as kConnections gave them.
  void copyInto(PzDbBlockGripExprImpl& impl) const {
    impl.connectionPoint(0).nodeId = nodeId;
    impl.connectionPoint(0).sourceName = sourceName;
  }
  void readDwg(PzDbDwgFiler* filer) {
    // The id is filed signed but held unsigned. The casts on both sides keep the bits, so
    // 0xFFFFFFFF goes out as -1 and comes back unchanged.
    nodeId = static_cast<unsigned>(filer->rdInt32());
    sourceName = filer->rdString();
  }
  /// Takes 91 and 300; false for any other code.
  bool readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    if (code == 91)
      nodeId = wrap.rdUInt32();
    else if (code == 300)
      sourceName = wrap.rdString();
    else
      return false;
    return true;
  }
  unsigned nodeId;
  PzString sourceName;
};

} // namespace

// Its length must agree with the 1 in the base class's template arguments.
const pzdyn::ConnectionPointInfo PzDbBlockGripExprImpl::kConnections[1] = {
    {L"DeltaX", PzDb::kDwgReal}};

// ---------------------------------------------------------------------------
// PzDbBlockGripExpr

PzDbBlockGripExpr::PzDbBlockGripExpr() : PzDbEvalExpr(new PzDbBlockGripExprImpl) {}
PzDbBlockGripExpr::PzDbBlockGripExpr(PzDbSystemInternals* impl) : PzDbEvalExpr(impl) {}
PzDbBlockGripExpr::~PzDbBlockGripExpr() = default;

void PzDbBlockGripExpr::getMessage(PzDbConnectionPoint& point, const int& index) const {
  assertReadEnabled();
  if (index == 0)
    point = implOf<PzDbBlockGripExprImpl>(this)->connectionPoint(0);
}

void PzDbBlockGripExpr::setMessage(const PzDbConnectionPoint& point, const int& index) {
  assertWriteEnabled();
  if (index == 0)
    implOf<PzDbBlockGripExprImpl>(this)->connectionPoint(0) = point;
}

Pzen::ErrorStatus PzDbBlockGripExpr::dwgOutFields(PzDbDwgFiler* filer) const {
  const PzDbBlockGripExprImpl* impl = implOf<PzDbBlockGripExprImpl>(this);
  // The host object's part is written while the arguments are evaluated, thus before the lambda
  // can add the connection.
  return pzdyn::writeDwgSection(impl->PzDbImpObject::dwgOutFields(filer), filer, [&] {
    filer->wrInt32(static_cast<std::int32_t>(impl->connectionPoint(0).nodeId));
    filer->wrString(impl->connectionPoint(0).sourceName);
  });
}

Pzen::ErrorStatus PzDbBlockGripExpr::dwgInFields(PzDbDwgFiler* filer) {
  PzDbBlockGripExprImpl* impl = implOf<PzDbBlockGripExprImpl>(this);
  return pzdyn::readDwgSection<GripExprData>(impl->PzDbImpObject::dwgInFields(filer), filer, *impl);
}

Pzen::ErrorStatus PzDbBlockGripExpr::dxfOutFields(PzDbDxfFiler* filer) const {
  const PzDbBlockGripExprImpl* impl = implOf<PzDbBlockGripExprImpl>(this);
  return pzdyn::writeDxfSection(impl->PzDbImpObject::dxfOutFields(filer), filer, kSubclassMarker,
                                [&](PzDbDxfFilerWrap& wrap) {
                                  wrap.wrUInt32(91, impl->connectionPoint(0).nodeId);
                                  wrap.wrString(300, impl->connectionPoint(0).sourceName);
                                });
}

Pzen::ErrorStatus PzDbBlockGripExpr::dxfInFields(PzDbDxfFiler* filer) {
  PzDbBlockGripExprImpl* impl = implOf<PzDbBlockGripExprImpl>(this);
  Pzen::ErrorStatus status = impl->PzDbImpObject::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  PzDbDxfFilerWrap wrap(filer);
  if (!wrap.atSubclassData(kSubclassMarker))
    return Pzen::eBadDxfData;
  GripExprData data(std::as_const(*impl));
  while (!wrap.atSubclassEnd()) {
    const int code = wrap.nextItem();
    // The first foreign code ends the section: with 300, 91, 70 the 70 is put back for the caller.
    // A negative code ends it too, but is not put back.
    if (!data.readDxfItem(wrap, code)) {
      if (code >= 0)
        wrap.pushBackItem();
      break;
    }
  }
  // Checked before copyInto, so a filer error halfway leaves the record untouched.
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  data.copyInto(*impl);
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// PzDbBlockGripExprImpl

PzDbBlockGripExprImpl::PzDbBlockGripExprImpl() : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockGripExprImpl::~PzDbBlockGripExprImpl() = default;

// The node id set here is the expression's own place in its graph, not the id in its connection.
// It is assigned after the base copy, so that the base copy cannot overwrite it.
Pzen::ErrorStatus PzDbBlockGripExprImpl::copyFrom(const PzDbObject* source) {
  Pzen::ErrorStatus status = PzDbImpEvalExpr::copyFrom(source);
  if (status == Pzen::eOk)
    nodeId = implOf<PzDbImpEvalExpr>(source)->nodeId;
  return status;
}
