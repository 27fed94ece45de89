// The lookup parameter and its grip: the property read through the lookup
// action, the lookup action's name, instance data and the DWG and DXF data;
// the grip's DXF data.
#include "parameters/lookup_parameter.h"

#include "framework/eval_graph.h"
#include "framework/lookup_table_source.h"
#include "framework/section_reader.h"
#include "parameters/grips.h"
#include "parameters/text_instance_data.h"
#include "pzdb/resbuf.h"

// Implements a block parameter whose value is a text, either stored in the parameter or read from
// a column of a lookup table. The link to the table is a graph node id: the table is found through
// the evaluation graph on demand, and no pointer to it is kept. Reading the property prefers the
// stored text and asks the table only while that text is empty; setting it changes the stored text
// alone. Filing goes through a copy of the fields that is filled from the implementation and
// written back to it. The grip adds no data and differs from its base in its class names and DXF
// marker.
PZDYN_DEFINE_MEMBERS(PzDbBlockLookUpParameter, L"AcDbBlockLookupParameter",
                     &PzDbBlock1PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKLOOKUPPARAMETER", &pzdyn::pseudoConstructor<PzDbBlockLookUpParameter>)
PZDYN_DEFINE_MEMBERS(PzDbBlockLookupGrip, L"AcDbBlockLookupGrip", &PzDbBlockGrip::desc, nullptr, 25,
                     55, pzdyn::ClassKind::kConcrete, L"BLOCKLOOKUPGRIP",
                     &pzdyn::pseudoConstructor<PzDbBlockLookupGrip>)

namespace {

// The DXF markers are literals of their own, not the registered names.
constexpr const wchar_t* kSubclassMarker = L"AcDbBlockLookUpParameter";
// Spelled with a capital U, unlike the class name registered above. Reading and writing share this
// constant, so changing it changes which DXF sections match.
constexpr const wchar_t* kGripSubclassMarker = L"AcDbBlockLookUpGrip";
constexpr const wchar_t* kStringConnection = L"lookupString";
constexpr int kTextType = 1; // the type code of a text value

// The section as filed: the lookup action's node id, the name and the
// description and, for every DWG filer but the drawing-file filer, the
// lookup string.
struct LookupData {
  // Starts from the parameter's present values, so a field that a reader does not meet goes back
  // unchanged through copyInto.
  explicit LookupData(const PzDbBlockLookUpParameterImpl& impl)
      : lookupActionNodeId(impl.lookupActionNodeId), lookupName(impl.lookupName),
        lookupDescription(impl.lookupDescription), lookupString(impl.lookupString) {}
  // A new field has to be added here, in the constructor above and in the read and write methods,
  // or its value is lost on the way.
  void copyInto(PzDbBlockLookUpParameterImpl& impl) const {
    impl.lookupActionNodeId = lookupActionNodeId;
    impl.lookupName = lookupName;
    impl.lookupDescription = lookupDescription;
    impl.lookupString = lookupString;
  }
  // DWG values carry no codes, so the order here must be that of dwgOutFields: id, name,
  // description, lookup string.
  void readDwg(PzDbDwgFiler* filer) {
    lookupActionNodeId = filer->rdInt32();
    lookupName = filer->rdString();
    lookupDescription = filer->rdString();
    // The same test guards the write in dwgOutFields. If the two differed, the reader would take
    // the next value of the stream for the string, or leave the string unread. After a
    // drawing-file read the present lookup string stays.
    if (filer->filerType() != PzDb::kFileFiler)
      lookupString = filer->rdString();
  }
  // Items are told apart by code, so their order in the section does not matter, and an unknown
  // code is passed over with eOk. The lookup string has no code and is not carried by DXF.
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case 94:
      lookupActionNodeId = wrap.rdInt32();
      break;
    case 303:
      lookupName = wrap.rdString();
      break;
    case 304:
      lookupDescription = wrap.rdString();
      break;
    default:
      break;
    }
    return Pzen::eOk;
  }
  std::int32_t lookupActionNodeId;
  PzString lookupName;
  PzString lookupDescription;
  PzString lookupString;
};

/// The node `nodeId` of the graph that holds `impl`, opened in `mode`; null
/// without a graph (a graph that cannot be found included) or such a node.
PzSmartPtr<PzDbEvalExpr> graphNodeOf(const PzDbBlockLookUpParameterImpl& impl, unsigned nodeId,
                                     PzDb::OpenMode mode) {
  // Zero means that no action is linked, so the graph is not even looked for.
  if (nodeId == 0)
    return nullptr;
  PzSmartPtr<PzDbEvalGraph> graph;
  // Only the search for the graph is covered: a PzError from getNode below goes on to the caller,
  // which is why the two action name methods catch it themselves.
  try {
    graph = impl.getGraph(PzDb::kForRead);
  } catch (const PzError&) {
    return nullptr;
  }
  if (!graph)
    return nullptr;
  // `mode` applies to the node; the graph itself was opened for reading even when the node is
  // wanted for writing.
  return PzDbEvalGraphShadow(graph.get()).getNode(nodeId, mode);
}

/// The lookup table of the parameter's lookup action, kept open by
/// `holder`; null without an action or when the node is no lookup table.
const pzdyn::LookupTableSource* lookupTableOf(const PzDbBlockLookUpParameterImpl& impl,
                                              PzSmartPtr<PzDbEvalExpr>& holder) {
  // The result points into the node that `holder` keeps, so the caller must keep `holder` alive as
  // long as it uses the table.
  holder = graphNodeOf(impl, static_cast<unsigned>(impl.lookupActionNodeId), PzDb::kForRead);
  // The cast of a null pointer is null, so a missing node and a node of another type give the same
  // answer.
  return dynamic_cast<const pzdyn::LookupTableSource*>(holder.get());
}

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockLookUpParameter

PzDbBlockLookUpParameter::PzDbBlockLookUpParameter()
    : PzDbBlock1PtParameter(new PzDbBlockLookUpParameterImpl) {}
// `impl` must be a PzDbBlockLookUpParameterImpl or derived from it, since the methods below reach
// their data through that type.
PzDbBlockLookUpParameter::PzDbBlockLookUpParameter(PzDbSystemInternals* impl)
    : PzDbBlock1PtParameter(impl) {}
PzDbBlockLookUpParameter::~PzDbBlockLookUpParameter() = default;

// Despite its name this sets the node id of the lookup action, the one that graphNodeOf resolves.
// The id is not checked against the graph.
void PzDbBlockLookUpParameter::setLabelPosition(const int& lookupActionNodeId) {
  assertWriteEnabled();
  implOf<PzDbBlockLookUpParameterImpl>(this)->lookupActionNodeId = lookupActionNodeId;
}

int PzDbBlockLookUpParameter::getLabelPosition() const {
  assertReadEnabled();
  return implOf<PzDbBlockLookUpParameterImpl>(this)->lookupActionNodeId;
}

// Reads without assertReadEnabled, unlike getLabelPosition; the setter does ask for write access.
PzString PzDbBlockLookUpParameter::lookupName() const {
  return implOf<PzDbBlockLookUpParameterImpl>(this)->lookupName;
}

void PzDbBlockLookUpParameter::setLookupName(const PzString& name) {
  assertWriteEnabled();
  implOf<PzDbBlockLookUpParameterImpl>(this)->lookupName = name;
}

PzString PzDbBlockLookUpParameter::lookupDescription() const {
  return implOf<PzDbBlockLookUpParameterImpl>(this)->lookupDescription;
}

void PzDbBlockLookUpParameter::setLookupDescription(const PzString& description) {
  assertWriteEnabled();
  implOf<PzDbBlockLookUpParameterImpl>(this)->lookupDescription = description;
}

// The name is fetched from the action's node at each call. An empty result can mean no linked
// action, no graph, a node that is no block element, an error, or an action whose name is empty.
PzString PzDbBlockLookUpParameter::lookupActionName() const {
  try {
    const PzDbBlockLookUpParameterImpl* impl = implOf<PzDbBlockLookUpParameterImpl>(this);
    PzSmartPtr<PzDbEvalExpr> node =
        graphNodeOf(*impl, static_cast<unsigned>(impl->lookupActionNodeId), PzDb::kForRead);
    const PzDbBlockElement* element = PzDbBlockElement::cast(node.get());
    return element ? element->name() : PzString();
  } catch (const PzError&) {
    return PzString();
  }
}

// Changes the action's node and not this parameter, so write access is asked of the node and not
// of the parameter. Without such a node nothing happens, and the caller is not told.
void PzDbBlockLookUpParameter::setLookupActionName(const PzString& name) {
  try {
    const PzDbBlockLookUpParameterImpl* impl = implOf<PzDbBlockLookUpParameterImpl>(this);
    PzSmartPtr<PzDbEvalExpr> node =
        graphNodeOf(*impl, static_cast<unsigned>(impl->lookupActionNodeId), PzDb::kForWrite);
    if (PzDbBlockElement* element = PzDbBlockElement::cast(node.get()))
      element->setName(name);
  } catch (const PzError&) {
    // The action keeps its name.
  }
}

// A null result covers a grip of another class as well as no grip.
PzSmartPtr<PzDbBlockLookupGrip>
PzDbBlockLookUpParameter::getAssociatedLookupGrip(PzDb::OpenMode mode) const {
  PzSmartPtr<PzDbBlockGrip> grip = getAssociatedGrip(mode);
  return PzSmartPtr<PzDbBlockLookupGrip>(PzDbBlockLookupGrip::cast(grip.get()));
}

Pzen::ErrorStatus PzDbBlockLookUpParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  const PzDbBlockLookUpParameterImpl* impl = implOf<PzDbBlockLookUpParameterImpl>(this);
  // The base class part is an argument, so it is filed before the fields below, and its status is
  // handed to the helper.
  return pzdyn::writeDwgSection(PzDbBlock1PtParameter::dwgOutFields(filer), filer, [&] {
    filer->wrInt32(impl->lookupActionNodeId);
    filer->wrString(impl->lookupName);
    filer->wrString(impl->lookupDescription);
    if (filer->filerType() != PzDb::kFileFiler)
      filer->wrString(impl->lookupString);
  });
}

Pzen::ErrorStatus PzDbBlockLookUpParameter::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<LookupData>(PzDbBlock1PtParameter::dwgInFields(filer), filer,
                                           *implOf<PzDbBlockLookUpParameterImpl>(this));
}

Pzen::ErrorStatus PzDbBlockLookUpParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  const PzDbBlockLookUpParameterImpl* impl = implOf<PzDbBlockLookUpParameterImpl>(this);
  // The codes come in another order than in DWG, which is harmless because readDxfItem selects by
  // code.
  return pzdyn::writeDxfSection(PzDbBlock1PtParameter::dxfOutFields(filer), filer, kSubclassMarker,
                                [&](PzDbDxfFilerWrap& wrap) {
                                  wrap.wrString(303, impl->lookupName);
                                  wrap.wrString(304, impl->lookupDescription);
                                  wrap.wrInt32(94, impl->lookupActionNodeId);
                                });
}

Pzen::ErrorStatus PzDbBlockLookUpParameter::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<LookupData>(PzDbBlock1PtParameter::dxfInFields(filer), filer,
                                           kSubclassMarker,
                                           *implOf<PzDbBlockLookUpParameterImpl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockLookUpParameterImpl

PzDbBlockLookUpParameterImpl::PzDbBlockLookUpParameterImpl() = default;
PzDbBlockLookUpParameterImpl::~PzDbBlockLookUpParameterImpl() = default;

// The base class names keep their places at the front of the list; the text connection follows
// them.
void PzDbBlockLookUpParameterImpl::getConnectionNames(PzArray<PzString>& names) const {
  PzDbBlock1PtParameterImpl::getConnectionNames(names);
  names.append(PzString(kStringConnection));
}

// Gives the stored text as it is, even when empty. Unlike getPropertyValue it does not turn to the
// table.
PzSmartPtr<PzResBuf>
PzDbBlockLookUpParameterImpl::getConnectionValue(const PzString& connection) const {
  if (connection.equalsNoCase(kStringConnection))
    return PzResBuf::newRb(kTextType, lookupString);
  return PzDbBlock1PtParameterImpl::getConnectionValue(connection);
}

bool PzDbBlockLookUpParameterImpl::hasInstanceData() const {
  return true;
}

// The helper fills lookupString directly and can advance the caller's `cursor`. What it reads must
// match what saveInstanceData wrote.
bool PzDbBlockLookUpParameterImpl::loadInstanceData(PzDbBlockElement* element,
                                                    const PzResBuf*& cursor,
                                                    bool keepDefinitionValues) {
  return pzdyn::loadOnePointAndText(*this, element, cursor, keepDefinitionValues, lookupString);
}

PzSmartPtr<PzResBuf>
PzDbBlockLookUpParameterImpl::saveInstanceData(const PzDbBlockElement* element) const {
  return pzdyn::saveOnePointAndText(*this, element, lookupString);
}

// Adds one descriptor, or leaves the list as it was when the linked node is no lookup table or has
// no column for this parameter.
void PzDbBlockLookUpParameterImpl::getPropertyDescription(
    const PzDbBlockParameter*, PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const {
  PzSmartPtr<PzDbEvalExpr> holder;
  const pzdyn::LookupTableSource* table = lookupTableOf(*this, holder);
  pzdyn::LookupColumn column;
  // `nodeId` is this parameter's own id, which selects its column; the action's id was used to
  // find the table. `column` is used only once this call has succeeded.
  if (!table || !table->lookupColumnOf(nodeId, column))
    return;
  PzDbBlkParamPropertyDescriptor descriptor;
  descriptor.propertyName = lookupName;
  descriptor.description = lookupDescription;
  descriptor.propertyType = kTextType;
  descriptor.show = showProperties;
  descriptor.hasValueList = true;
  descriptor.unitsType = PzDbBlkParamPropertyDescriptor::kNoUnits;
  // The shown name comes from the parameter, but the connection name comes from the table's
  // column.
  descriptor.connectionName = column.propertyName;
  // The flag is inverted: a column that allows reverse lookup gives a property that can be set.
  descriptor.readOnly = !column.allowReverseLookup;
  // Cells are taken in column order and repeats are kept: cells A, B, A give three allowed values.
  for (const PzString& cell : std::as_const(column.cells))
    descriptor.allowedValues.append(PzDbEvalVariant(cell));
  descriptors.append(std::move(descriptor));
}

PzSmartPtr<PzResBuf> PzDbBlockLookUpParameterImpl::getPropertyValue(const PzString& connection,
                                                                    const PzGeMatrix3d&) const {
  if (!connection.equalsNoCase(kStringConnection))
    return nullptr;
  // A stored text wins without opening the graph: with "Large" stored, "Large" is the answer
  // whatever the table holds. With an empty one the table is asked for this parameter's column,
  // and without a table the result is an empty text value, not null.
  if (!lookupString.isEmpty())
    return PzResBuf::newRb(kTextType, lookupString);
  PzSmartPtr<PzDbEvalExpr> holder;
  const pzdyn::LookupTableSource* table = lookupTableOf(*this, holder);
  return PzResBuf::newRb(kTextType, table ? table->lookupColumnValue(nodeId) : PzString());
}

bool PzDbBlockLookUpParameterImpl::setPropertyValue(const PzString& connection,
                                                    const PzResBuf* value, const PzGeMatrix3d&) {
  // The null test must come before restype(), and the type test before getString(), which is meant
  // for text items only.
  if (!connection.equalsNoCase(kStringConnection) || !value ||
      !PzDxfCode::isText(PzDxfCode::_getType(value->restype())))
    return false;
  // The text is stored as given, without comparing it with the column's cells, and the result is
  // true even if it equals the old one. Setting an empty text makes getPropertyValue turn to the
  // table again.
  lookupString = value->getString();
  return true;
}

bool PzDbBlockLookUpParameterImpl::stretchedWhenStartingTheEdit() const {
  return true;
}

// ---------------------------------------------------------------------------
// PzDbBlockLookupGrip

PzDbBlockLookupGrip::PzDbBlockLookupGrip() : PzDbBlockGrip(new PzDbBlockGripImpl) {}
PzDbBlockLookupGrip::PzDbBlockLookupGrip(PzDbSystemInternals* impl) : PzDbBlockGrip(impl) {}
PzDbBlockLookupGrip::~PzDbBlockLookupGrip() = default;

// Reads through the helper for grips without fields of their own; dxfOutFields must pass the same
// marker for the section to be recognised.
Pzen::ErrorStatus PzDbBlockLookupGrip::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::dxfInPlainGrip(this, filer, kGripSubclassMarker);
}

Pzen::ErrorStatus PzDbBlockLookupGrip::dxfOutFields(PzDbDxfFiler* filer) const {
  return pzdyn::dxfOutPlainGrip(this, filer, kGripSubclassMarker);
}
