// The visibility parameter and its grip: the state list, the property, the
// evaluation that hides and shows the anonymous block's entities, the
// membership of the current visibility set, the grip it builds, instance
// data and the DWG and DXF data; the grip's membership of every state and
// its DXF data.
#include "parameters/visibility_parameter.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "framework/representation_link.h"
#include "framework/section_reader.h"
#include "parameters/grip_expression.h"
#include "parameters/grips.h"
#include "parameters/text_instance_data.h"
#include "pzdb/attribute.h"
#include "pzdb/resbuf.h"

#include <algorithm>

// Keeps a list of named states and turns the current one into entity visibility and graph
// membership. Choosing a state changes just the stored index and name; evaluate applies the choice
// by hiding the controlled entities, showing those of the state and then running
// updateConnections, which passes membership on to the graph's elements. Filing reads collect into
// a VisibilityData and reach the implementation object once the section is complete, so a failed
// read leaves the stored states alone. The current index and the current name are separate fields,
// and code that moves one has to set the other with it.
PZDYN_DEFINE_MEMBERS(PzDbBlockVisibilityParameter, L"AcDbBlockVisibilityParameter",
                     &PzDbBlock1PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKVISIBILITYPARAMETER",
                     &pzdyn::pseudoConstructor<PzDbBlockVisibilityParameter>)
PZDYN_DEFINE_MEMBERS(PzDbBlockVisibilityGrip, L"AcDbBlockVisibilityGrip", &PzDbBlockGrip::desc,
                     nullptr, 25, 55, pzdyn::ClassKind::kConcrete, L"BLOCKVISIBILITYGRIP",
                     &pzdyn::pseudoConstructor<PzDbBlockVisibilityGrip>)

namespace {

using StateInfo = PzDbBlockVisibilityParameter::VisibilityStateInfo;
using IdList = PzArray<PzDbObjectId>;

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockVisibilityParameter";
// One string serves as both the graph connection name and the key of the property, so
// getConnectionValue, getPropertyValue and setPropertyValue all compare against it, ignoring case.
constexpr const wchar_t* kStateConnection = L"VisibilityState";
constexpr const wchar_t* kDefaultStateName = L"Visibility State";
constexpr const wchar_t* kConstructionApp = L"ACAD_BCONSTRUCTION";
constexpr int kTextType = 1; // the type code of a text value
// A drawing-file reader grows an id list by at most this many ids at a time.
constexpr int kIdChunk = 0xFFFF;

/// The state a drawing file holds when the parameter has none.
StateInfo defaultState() {
  return StateInfo{PzString(kDefaultStateName), {}, {}};
}

/// The index of the first state named `name` case-blind; -1 when none is.
int stateNamed(const PzArray<StateInfo>& states, const PzString& name) {
  // The first match wins: with states "Open", "Closed" and "OPEN", the name "open" gives 0, and
  // the third state can't be reached by name, though it can still be chosen by index.
  for (int i = 0; i < states.length(); ++i)
    if (states[i].name.equalsNoCase(name))
      return i;
  return -1;
}

// ---------------------------------------------------------------------------
// Id lists in DWG data

void dwgOutIdList(PzDbDwgFiler* filer, const IdList& ids) {
  // Here the count and the ids share one sequence, so the count goes first for the reader to know
  // how many follow. Erased ids are written too, which keeps the list's length and order through
  // the round trip.
  if (filer->filerType() != PzDb::kFileFiler) {
    filer->wrInt32(ids.length());
    for (const PzDbObjectId& id : ids)
      filer->wrSoftPointerId(id);
    return;
  }
  // The drawing-file filer keeps ids in a stream of their own, so the count
  // of the ids written can follow them.
  std::int32_t written = 0;
  for (const PzDbObjectId& id : ids) {
    // Skipping erased ids is why ids.length() can't serve as the count. Of five ids with two
    // erased, three are written and the count is 3; a count of 5 would make the reader take two
    // ids that belong to the next list.
    if (id.isErased())
      continue;
    filer->wrSoftPointerId(id);
    ++written;
  }
  filer->wrInt32(written);
}

/// Reads an id list into `ids`; stops at the filer's first error, so a
/// count never reads past what the stream holds. A negative count is broken
/// data (eFilerError).
void dwgInIdList(PzDbDwgFiler* filer, IdList& ids) {
  // The list is replaced, not extended, and it is already empty when the negative-count check
  // below returns.
  ids.removeAll();
  const std::int32_t count = filer->rdInt32();
  // Setting the filer's status, instead of returning an error, also ends the loops in readDwg,
  // which test that status before each further state.
  if (count < 0) {
    filer->setFilerStatus(Pzen::eFilerError);
    return;
  }
  if (filer->filerType() != PzDb::kFileFiler) {
    for (std::int32_t i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i)
      ids.append(filer->rdSoftPointerId());
    return;
  }
  // The counters are 64-bit because start + kIdChunk can pass the 32-bit maximum when the count is
  // close to it.
  for (std::int64_t start = 0; start < count && filer->filerStatus() == Pzen::eOk;
       start += kIdChunk) {
    const std::int64_t end = std::min<std::int64_t>(count, start + kIdChunk);
    // Memory is reserved chunk by chunk, so a huge count in a damaged file can't force one huge
    // allocation before the filer reports an error. A count of 100000 reserves room for 65535 ids
    // first and for the remaining 34465 only if the first chunk read without error.
    ids.setPhysicalLength(ids.length() + static_cast<int>(end - start));
    for (std::int64_t i = start; i < end && filer->filerStatus() == Pzen::eOk; ++i) {
      // A null id still uses up one of the counted entries; it is just not stored. The list can
      // therefore end shorter than the count, and positions in it need not match those in the
      // file.
      const PzDbObjectId id = filer->rdSoftPointerId();
      if (!id.isNull())
        ids.append(id);
    }
  }
}

// ---------------------------------------------------------------------------
// Id lists in DXF data

void dxfOutIdList(PzDbDxfFilerWrap& wrap, int countCode, int idCode, const IdList& ids) {
  wrap.wrInt32(countCode, ids.length());
  for (const PzDbObjectId& id : ids)
    wrap.wrObjectId(idCode, id);
}

/// The ids of a counted run (the count item already read); the run ends at
/// the first item of another group code (see nextRunItem).
void dxfInIdRun(PzDbDxfFilerWrap& wrap, int idCode, IdList& ids) {
  // The count item is the wrapper's current item when this is called, so its value is taken before
  // the run moves on to the id items.
  pzdyn::readDxfRun(wrap, wrap.rdInt32(), idCode,
                    [&ids](PzDbDxfFilerWrap& w) { ids.append(w.rdObjectId()); });
}

// The section as filed. The DXF reader starts from empty lists; the other
// fields keep what the object holds until an item names them.
struct VisibilityData {
  // The two lists are left out on purpose: the DXF items append to them, so copying the old
  // contents would mix old states with new ones. The scalar fields are copied because a DXF
  // section may omit their items.
  explicit VisibilityData(const PzDbBlockVisibilityParameterImpl& impl)
      : isInitialized(impl.isInitialized), visibilityName(impl.visibilityName),
        visibilityDescription(impl.visibilityDescription), unk1(impl.unk1),
        currentVisibilityStateName(impl.currentVisibilityStateName),
        currentVisibilityState(impl.currentVisibilityState) {}

  // Every field is assigned, the index and name of the current state included, so the object never
  // pairs a new state list with an old index.
  void copyInto(PzDbBlockVisibilityParameterImpl& impl) const {
    impl.isInitialized = isInitialized;
    impl.visibilityName = visibilityName;
    impl.visibilityDescription = visibilityDescription;
    impl.unk1 = unk1;
    impl.blockEntityList = blockEntityList;
    impl.visibilityStates = visibilityStates;
    impl.currentVisibilityStateName = currentVisibilityStateName;
    impl.currentVisibilityState = currentVisibilityState;
  }

  /// A current state is one of the states, none (-1), or state 0 of a
  /// parameter without states (as constructed).
  bool isValid() const {
    // Index 0 passes even with an empty list, since that is how a new parameter starts and other
    // filers must be able to carry it. With three states, -1 to 2 pass and 3 fails. Users of the
    // index still need the bounds check in currentState.
    return currentVisibilityState == -1 || currentVisibilityState == 0 ||
           (currentVisibilityState > 0 && currentVisibilityState < visibilityStates.length());
  }

  // The order of the reads has to mirror the writes in dwgOutFields exactly, because DWG fields
  // carry no tags that would reveal a shift.
  void readDwg(PzDbDwgFiler* filer) {
    isInitialized = filer->rdBool();
    visibilityName = filer->rdString();
    visibilityDescription = filer->rdString();
    unk1 = filer->rdBool();
    dwgInIdList(filer, blockEntityList);
    const std::int32_t states = filer->rdInt32();
    // The filer's status is tested before each state, so a damaged count stops at the first failed
    // read. A negative count reads no states.
    for (std::int32_t i = 0; i < states && filer->filerStatus() == Pzen::eOk; ++i) {
      StateInfo state;
      state.name = filer->rdString();
      dwgInIdList(filer, state.entityIds);
      dwgInIdList(filer, state.elementIds);
      visibilityStates.append(state);
    }
    if (filer->filerType() != PzDb::kFileFiler) {
      currentVisibilityStateName = filer->rdString();
      currentVisibilityState = filer->rdInt32();
      return;
    }
    // This must come before the name is looked up below: it guarantees that index 0 exists.
    if (visibilityStates.isEmpty())
      visibilityStates.append(defaultState());
    // A drawing file doesn't carry the current state, so it is derived. With unk1 set, three
    // states give index 1, while a single state gives 0, as index 1 would lie outside the list.
    currentVisibilityState = unk1 && visibilityStates.length() > 1 ? 1 : 0;
    currentVisibilityStateName = visibilityStates[currentVisibilityState].name;
  }

  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    // Items are accepted in any order, and unknown codes are passed over. Only the states behind
    // code 92 have a fixed inner order, which readDxfStates enforces.
    switch (code) {
    case 91:
      unk1 = wrap.rdInt32() != 0;
      break;
    case 281:
      isInitialized = wrap.rdInt8() != 0;
      break;
    case 301:
      visibilityName = wrap.rdString();
      break;
    case 302:
      visibilityDescription = wrap.rdString();
      break;
    case 93:
      // The ids following the count are consumed here as well, so a 331 item doesn't normally come
      // back to this switch on its own.
      dxfInIdRun(wrap, 331, blockEntityList);
      break;
    case 92:
      return readDxfStates(wrap, wrap.rdInt32());
    default:
      break;
    }
    return Pzen::eOk;
  }

  /// `count` states, each strictly (303 name)(94 count)(332 id)...(95
  /// count)(333 id)...; eBadDxfData where another item stands.
  Pzen::ErrorStatus readDxfStates(PzDbDxfFilerWrap& wrap, std::int32_t count) {
    // The 92 count is binding: if it says 3 and only two states follow, the search for the third
    // 303 fails and the whole read is rejected. A count of zero or less reads nothing and
    // succeeds.
    for (std::int32_t i = 0; i < count; ++i) {
      StateInfo state;
      if (!pzdyn::nextRunItem(wrap, 303))
        return Pzen::eBadDxfData;
      state.name = wrap.rdString();
      if (!pzdyn::nextRunItem(wrap, 94))
        return Pzen::eBadDxfData;
      dxfInIdRun(wrap, 332, state.entityIds);
      if (!pzdyn::nextRunItem(wrap, 95))
        return Pzen::eBadDxfData;
      dxfInIdRun(wrap, 333, state.elementIds);
      // A state is appended once both of its id runs are read, so a half-read state never enters
      // the list.
      visibilityStates.append(state);
    }
    return Pzen::eOk;
  }

  /// After a DXF read: the first state current, or none without states.
  void takeFirstState() {
    // This replaces the index and name copied in by the constructor, which describe the old list.
    // An object standing on state 3 that reads a section of two states would otherwise keep an
    // index outside the new list.
    currentVisibilityState = visibilityStates.isEmpty() ? -1 : 0;
    currentVisibilityStateName = visibilityStates.isEmpty() ? PzString() : visibilityStates[0].name;
  }

  bool isInitialized;
  PzString visibilityName;
  PzString visibilityDescription;
  bool unk1;
  IdList blockEntityList;
  PzArray<StateInfo> visibilityStates;
  PzString currentVisibilityStateName;
  std::int32_t currentVisibilityState;
};

/// Whether the entity is construction geometry of the block editor, which
/// the states neither hide nor show.
bool isConstructionGeometry(const PzDbEntity* entity) {
  // The xdata is tested for presence alone; its contents don't matter.
  return static_cast<bool>(entity->xData(kConstructionApp));
}

/// Makes the entities paired with `definitionIds` in the reference's
/// anonymous block (and the reference's attributes paired with attribute
/// definitions among them) visible or invisible; false when the context
/// cannot pair them.
bool setEntitiesVisibility(PzDbRepresentationLink* link, const IdList& definitionIds,
                           PzDb::Visibility visibility) {
  // The ids name entities of the block definition, but the ones to change are their counterparts
  // in the reference's anonymous block. The link does that pairing, and the definition's own
  // entities are not touched here.
  PzArray<PzSmartPtr<PzDbEntity>> entities;
  if (!link->getRepresentationEntities(definitionIds, entities, link->hasArrayAction()))
    return false;
  for (const PzSmartPtr<PzDbEntity>& entity : std::as_const(entities)) {
    // A definition entity without a counterpart leaves a null entry, which is skipped so that the
    // rest are still processed.
    if (!entity || isConstructionGeometry(entity.get()))
      continue;
    // An attribute definition in the anonymous block and the attribute on the reference are
    // separate objects, so both have to be switched. The results are ignored: one entity that
    // refuses the change doesn't stop the others.
    if (auto* definition = PzDbAttributeDefinition::cast(entity.get()))
      if (PzSmartPtr<PzDbAttribute> attribute = link->getAttribute(definition))
        (void)attribute->setVisibility(visibility);
    (void)entity->setVisibility(visibility);
  }
  return true;
}

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockVisibilityParameter

PzDbBlockVisibilityParameter::PzDbBlockVisibilityParameter()
    : PzDbBlock1PtParameter(new PzDbBlockVisibilityParameterImpl) {}
// For derived classes that bring their own implementation object. It has to be a
// PzDbBlockVisibilityParameterImpl or derive from it, since the methods here access it as that
// type.
PzDbBlockVisibilityParameter::PzDbBlockVisibilityParameter(PzDbSystemInternals* impl)
    : PzDbBlock1PtParameter(impl) {}
PzDbBlockVisibilityParameter::~PzDbBlockVisibilityParameter() = default;

// updateConnections already passes over visibility parameters; the empty body covers other callers
// as well.
void PzDbBlockVisibilityParameter::setMemberOfCurrentVisibilitySet(bool) {}

int PzDbBlockVisibilityParameter::numberOfVisibilityStates() const {
  assertReadEnabled();
  return implOf<PzDbBlockVisibilityParameterImpl>(this)->visibilityStates.length();
}

int PzDbBlockVisibilityParameter::currentVisibilityState() const {
  assertReadEnabled();
  return implOf<PzDbBlockVisibilityParameterImpl>(this)->currentVisibilityState;
}

// Only the selection is stored. Entities keep their visibility and elements their membership until
// evaluate or updateConnections runs.
void PzDbBlockVisibilityParameter::setCurrentVisibilityState(int index) {
  try {
    PzDbBlockVisibilityParameterImpl* impl = implOf<PzDbBlockVisibilityParameterImpl>(this);
    // The range is checked before write access is requested, so a rejected index doesn't touch the
    // object's write state.
    if (index < 0 || index >= impl->visibilityStates.length())
      return;
    // This has to precede both assignments: if it throws, index and name are still the old
    // matching pair.
    assertWriteEnabled();
    impl->currentVisibilityState = index;
    impl->currentVisibilityStateName = impl->visibilityStates[index].name;
  } catch (const PzError&) {
    // An object that cannot be written keeps its state.
  }
}

void PzDbBlockVisibilityParameter::visibilityState(int row, PzString& name,
                                                   PzArray<PzDbObjectId>& entities,
                                                   PzArray<PzDbObjectId>& elements) const {
  assertReadEnabled();
  const PzDbBlockVisibilityParameterImpl* impl = implOf<PzDbBlockVisibilityParameterImpl>(this);
  if (row < 0 || row >= impl->visibilityStates.length())
    return;
  const StateInfo& state = impl->visibilityStates[row];
  // The name is overwritten, while the two lists grow. Calling this for several rows with the same
  // arrays gathers the ids of all those rows, so pass empty arrays to get one state alone.
  name = state.name;
  entities.append(state.entityIds);
  elements.append(state.elementIds);
}

void PzDbBlockVisibilityParameter::setVisibilityState(int row, const PzString& name,
                                                      const PzArray<PzDbObjectId>& entities,
                                                      const PzArray<PzDbObjectId>& elements) {
  assertWriteEnabled();
  if (row < 0)
    return;
  PzArray<StateInfo>& states = implOf<PzDbBlockVisibilityParameterImpl>(this)->visibilityStates;
  // Writing row 4 into a list of two states makes five; rows 2 and 3 stay nameless and without ids
  // until they are set. The current index and name are not touched by this method.
  if (row >= states.length())
    states.setLogicalLength(row + 1);
  states[row] = StateInfo{name, entities, elements};
}

void PzDbBlockVisibilityParameter::clearListOfVisibilityStates() {
  assertWriteEnabled();
  PzDbBlockVisibilityParameterImpl* impl = implOf<PzDbBlockVisibilityParameterImpl>(this);
  // With the index at -1, currentState gives null, so the next evaluation hides the controlled
  // entities and shows none. The controlled list itself is kept.
  impl->currentVisibilityStateName = PzString();
  impl->currentVisibilityState = -1;
  impl->visibilityStates.removeAll();
}

void PzDbBlockVisibilityParameter::listVisibleEntities(PzArray<PzDbObjectId>& entities) const {
  assertReadEnabled();
  // Going through currentState covers both index -1 and a new parameter, whose index 0 points into
  // an empty list.
  if (const StateInfo* state = implOf<PzDbBlockVisibilityParameterImpl>(this)->currentState())
    entities.append(state->entityIds);
}

void PzDbBlockVisibilityParameter::blockEntityList(PzArray<PzDbObjectId>& entities) const {
  assertReadEnabled();
  entities.append(implOf<PzDbBlockVisibilityParameterImpl>(this)->blockEntityList);
}

void PzDbBlockVisibilityParameter::setBlockEntityList(const PzArray<PzDbObjectId>& entities) {
  assertWriteEnabled();
  // The list is not compared with the states. An entity that a state shows but this list lacks is
  // made visible by that state and never hidden again by the others, so the list should cover the
  // entities of all states.
  implOf<PzDbBlockVisibilityParameterImpl>(this)->blockEntityList = entities;
}

PzString PzDbBlockVisibilityParameter::visibilityName() const {
  assertReadEnabled();
  return implOf<PzDbBlockVisibilityParameterImpl>(this)->visibilityName;
}

void PzDbBlockVisibilityParameter::setVisibilityName(const PzString& name) {
  assertWriteEnabled();
  // This is the name getPropertyDescription gives the property. The connection key stays the same,
  // so renaming doesn't affect access to the value.
  implOf<PzDbBlockVisibilityParameterImpl>(this)->visibilityName = name;
}

PzString PzDbBlockVisibilityParameter::visibilityDescription() const {
  assertReadEnabled();
  return implOf<PzDbBlockVisibilityParameterImpl>(this)->visibilityDescription;
}

void PzDbBlockVisibilityParameter::setVisibilityDescription(const PzString& description) {
  assertWriteEnabled();
  implOf<PzDbBlockVisibilityParameterImpl>(this)->visibilityDescription = description;
}

bool PzDbBlockVisibilityParameter::isInitialized() const {
  assertReadEnabled();
  return implOf<PzDbBlockVisibilityParameterImpl>(this)->isInitialized;
}

void PzDbBlockVisibilityParameter::setInitiaized(bool initialized) {
  assertWriteEnabled();
  implOf<PzDbBlockVisibilityParameterImpl>(this)->isInitialized = initialized;
}

bool PzDbBlockVisibilityParameter::getUnk1() const {
  assertReadEnabled();
  return implOf<PzDbBlockVisibilityParameterImpl>(this)->unk1;
}

void PzDbBlockVisibilityParameter::setUnk1(const bool& value) {
  assertWriteEnabled();
  // Changes no current state by itself; the flag takes effect when it is read back from a drawing
  // file.
  implOf<PzDbBlockVisibilityParameterImpl>(this)->unk1 = value;
}

Pzen::ErrorStatus PzDbBlockVisibilityParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  const PzDbBlockVisibilityParameterImpl* impl = implOf<PzDbBlockVisibilityParameterImpl>(this);
  // The base class's fields are written while the arguments are evaluated, so they precede the
  // section's own fields.
  return pzdyn::writeDwgSection(PzDbBlock1PtParameter::dwgOutFields(filer), filer, [&] {
    filer->wrBool(impl->isInitialized);
    filer->wrString(impl->visibilityName);
    filer->wrString(impl->visibilityDescription);
    filer->wrBool(impl->unk1);
    dwgOutIdList(filer, impl->blockEntityList);
    // A drawing file holds at least one state: a parameter without states
    // files the one its reader would make of none.
    const PzArray<StateInfo> states =
        impl->visibilityStates.isEmpty() && filer->filerType() == PzDb::kFileFiler
            ? PzArray<StateInfo>{defaultState()}
            : impl->visibilityStates;
    // Other filers may write 0 here, so a parameter without states comes back from them without
    // any and doesn't gain the default one.
    filer->wrInt32(states.length());
    for (const StateInfo& state : states) {
      filer->wrString(state.name);
      dwgOutIdList(filer, state.entityIds);
      dwgOutIdList(filer, state.elementIds);
    }
    if (filer->filerType() != PzDb::kFileFiler) {
      filer->wrString(impl->currentVisibilityStateName);
      filer->wrInt32(impl->currentVisibilityState);
    }
  });
}

Pzen::ErrorStatus PzDbBlockVisibilityParameter::dwgInFields(PzDbDwgFiler* filer) {
  // VisibilityData supplies the reading, the validity test and the copy back; the base class's
  // part is read first, and its status is passed along.
  return pzdyn::readDwgSection<VisibilityData>(PzDbBlock1PtParameter::dwgInFields(filer), filer,
                                               *implOf<PzDbBlockVisibilityParameterImpl>(this));
}

Pzen::ErrorStatus PzDbBlockVisibilityParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  const PzDbBlockVisibilityParameterImpl* impl = implOf<PzDbBlockVisibilityParameterImpl>(this);
  return pzdyn::writeDxfSection(PzDbBlock1PtParameter::dxfOutFields(filer), filer, kSubclassMarker,
                                [&](PzDbDxfFilerWrap& wrap) {
                                  wrap.wrInt8(281, impl->isInitialized ? 1 : 0);
                                  wrap.wrString(301, impl->visibilityName);
                                  wrap.wrString(302, impl->visibilityDescription);
                                  wrap.wrInt32(91, impl->unk1 ? 1 : 0);
                                  dxfOutIdList(wrap, 93, 331, impl->blockEntityList);
                                  wrap.wrInt32(92, impl->visibilityStates.length());
                                  // readDxfStates demands exactly this order within a state, so a
                                  // new item can't be put between these without changing the
                                  // reader as well.
                                  for (const StateInfo& state : impl->visibilityStates) {
                                    wrap.wrString(303, state.name);
                                    dxfOutIdList(wrap, 94, 332, state.entityIds);
                                    dxfOutIdList(wrap, 95, 333, state.elementIds);
                                  }
                                });
}

Pzen::ErrorStatus PzDbBlockVisibilityParameter::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbBlock1PtParameter::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  PzDbBlockVisibilityParameterImpl* impl = implOf<PzDbBlockVisibilityParameterImpl>(this);
  // Items are gathered in a separate object so that an error in the middle of the states can
  // return without a trace in the stored list.
  VisibilityData data(std::as_const(*impl));
  status = pzdyn::readDxfSection(filer, kSubclassMarker, [&data](PzDbDxfFilerWrap& wrap, int code) {
    return data.readDxfItem(wrap, code);
  });
  if (status != Pzen::eOk)
    return status;
  // Has to run after the whole section is read, when the number of states is known, and before the
  // copy.
  data.takeFirstState();
  data.copyInto(*impl);
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// PzDbBlockVisibilityParameterImpl

PzDbBlockVisibilityParameterImpl::PzDbBlockVisibilityParameterImpl() = default;
PzDbBlockVisibilityParameterImpl::~PzDbBlockVisibilityParameterImpl() = default;

const StateInfo* PzDbBlockVisibilityParameterImpl::currentState() const {
  // The returned pointer refers to an element inside visibilityStates, so it must not be held
  // across a change to that array.
  if (currentVisibilityState < 0 || currentVisibilityState >= visibilityStates.length())
    return nullptr;
  return &visibilityStates[currentVisibilityState];
}

void PzDbBlockVisibilityParameterImpl::getConnectionNames(PzArray<PzString>& names) const {
  PzDbBlock1PtParameterImpl::getConnectionNames(names);
  names.append(PzString(kStateConnection));
}

PzSmartPtr<PzResBuf>
PzDbBlockVisibilityParameterImpl::getConnectionValue(const PzString& connection) const {
  // The answer comes from the stored name, not from the list, so it also works when no states
  // exist.
  if (connection.equalsNoCase(kStateConnection))
    return PzResBuf::newRb(kTextType, currentVisibilityStateName);
  return PzDbBlock1PtParameterImpl::getConnectionValue(connection);
}

bool PzDbBlockVisibilityParameterImpl::hasInstanceData() const {
  return true;
}

bool PzDbBlockVisibilityParameterImpl::loadInstanceData(PzDbBlockElement* element,
                                                        const PzResBuf*& cursor,
                                                        bool keepDefinitionValues) {
  // Loaded into a local so that the stored name survives when the chain turns out to be
  // incomplete.
  PzString stateName;
  if (!pzdyn::loadOnePointAndText(*this, element, cursor, keepDefinitionValues, stateName))
    return false;
  currentVisibilityStateName = stateName;
  if (!visibilityStates.isEmpty()) {
    // An unknown name gives -1, which max turns into 0, so a reference saved with a state since
    // deleted falls back to the first one. The next line then takes the list's own spelling:
    // "open" loaded against a state "Open" is stored as "Open". Without states, the loaded text is
    // kept and the index is left alone.
    currentVisibilityState = std::max(stateNamed(visibilityStates, stateName), 0);
    currentVisibilityStateName = visibilityStates[currentVisibilityState].name;
  }
  // The grip stands on the updated point, as after an evaluation.
  PzDbBlock1PtParameterImpl::updateConnections();
  return true;
}

PzSmartPtr<PzResBuf>
PzDbBlockVisibilityParameterImpl::saveInstanceData(const PzDbBlockElement* element) const {
  // The state is saved by name, not by index, so it is found again after the states have been
  // reordered.
  return pzdyn::saveOnePointAndText(*this, element, currentVisibilityStateName);
}

void PzDbBlockVisibilityParameterImpl::updateConnections() {
  PzDbBlock1PtParameterImpl::updateConnections();
  PzSmartPtr<PzDbEvalGraph> graph;
  try {
    graph = getGraph(PzDb::kForRead);
  } catch (const PzError&) {
    // Outside a graph no element's membership changes.
  }
  if (!graph)
    return;
  PzDbEvalGraphShadow shadow(graph.get());
  PzArray<unsigned> nodeIds;
  (void)graph->getAllNodes(nodeIds);
  // Clearing comes before marking. An element of the current state is first taken out and then put
  // back below, whereas the opposite order would leave no members at all.
  for (unsigned id : std::as_const(nodeIds)) {
    PzSmartPtr<PzDbEvalExpr> node = shadow.getNode(id, PzDb::kForWrite);
    PzDbBlockElement* other = PzDbBlockElement::cast(node.get());
    if (other && !PzDbBlockVisibilityParameter::cast(other))
      other->setMemberOfCurrentVisibilitySet(false);
  }
  const StateInfo* state = currentState();
  // Without a current state the method ends here, with the memberships already cleared.
  if (!state)
    return;
  for (const PzDbObjectId& id : state->elementIds) {
    // The state lists elements of the definition, which are opened just to learn their node ids.
    // Membership is set on the node that this graph holds under the same id, so evaluating a
    // reference's working graph doesn't mark the definition's elements.
    auto definition = pzdbOpen<PzDbBlockElement>(id, PzDb::kForRead);
    if (!definition)
      continue;
    // The graph's own node of that id: in a working graph its copy.
    PzSmartPtr<PzDbBlockElement> member(shadow.getNode(definition->nodeId(), PzDb::kForWrite));
    if (member)
      member->setMemberOfCurrentVisibilitySet(true);
  }
}

bool PzDbBlockVisibilityParameterImpl::evaluate(const PzDbEvalContext* context) {
  if (PzDbRepresentationLink* link = pzdyn::representationContextOf(context)) {
    // All controlled entities are hidden first, so entities of the previous state need no separate
    // tracking. With A, B and C controlled and a current state listing B, all three go dark and B
    // is shown again; the reverse order would hide B too.
    if (!setEntitiesVisibility(link, blockEntityList, PzDb::kInvisible))
      return false;
    if (const StateInfo* state = currentState())
      if (!setEntitiesVisibility(link, state->entityIds, PzDb::kVisible))
        return false;
  }
  updateConnections();
  return true;
}

void PzDbBlockVisibilityParameterImpl::getPropertyDescription(
    const PzDbBlockParameter*, PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const {
  PzDbBlkParamPropertyDescriptor descriptor;
  descriptor.propertyName = visibilityName;
  descriptor.connectionName = kStateConnection;
  descriptor.propertyType = kTextType;
  descriptor.unitsType = PzDbBlkParamPropertyDescriptor::kNoUnits;
  descriptor.readOnly = false;
  descriptor.show = showProperties;
  descriptor.hasValueList = true;
  descriptor.description = visibilityDescription;
  // The values are added in list order, so position i in the allowed values is state index i.
  for (const StateInfo& state : visibilityStates)
    descriptor.allowedValues.append(PzDbEvalVariant(state.name));
  descriptors.append(std::move(descriptor));
}

PzSmartPtr<PzResBuf> PzDbBlockVisibilityParameterImpl::getPropertyValue(const PzString& connection,
                                                                        const PzGeMatrix3d&) const {
  // Unlike getConnectionValue, this doesn't fall back to the one-point outputs: another name gives
  // null.
  if (!connection.equalsNoCase(kStateConnection))
    return nullptr;
  return PzResBuf::newRb(kTextType, currentVisibilityStateName);
}

bool PzDbBlockVisibilityParameterImpl::setPropertyValue(const PzString& connection,
                                                        const PzResBuf* value,
                                                        const PzGeMatrix3d&) {
  // The order of the tests matters: value is checked for null before its type is read, and the
  // type before getString is used.
  if (!connection.equalsNoCase(kStateConnection) || !value ||
      !PzDxfCode::isText(PzDxfCode::_getType(value->restype())))
    return false;
  const PzString stateName = value->getString();
  const int index = stateNamed(visibilityStates, stateName);
  if (index < 0)
    return false;
  currentVisibilityState = index;
  // The caller's spelling is kept, so setting "open" on a state "Open" selects it but reports
  // "open" afterwards. Comparisons by name ignore case and still match. Nothing is evaluated here.
  currentVisibilityStateName = stateName;
  return true;
}

unsigned
PzDbBlockVisibilityParameterImpl::addGrip(PzDbBlockParameter::ParameterComponent component) {
  // The same value marks a failed addNode, which lets the check below use it for both meanings.
  constexpr unsigned kNoGrip = 0xFFFFFFFF;
  if (component != PzDbBlockParameter::kBaseComponent)
    return kNoGrip;
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForWrite);
  if (!graph)
    return kNoGrip;
  PzDbEvalGraphShadow shadow(graph.get());
  auto grip = pzMakeCounted<PzDbBlockVisibilityGrip>();
  const unsigned newGripId = shadow.addNode(grip.get());
  if (newGripId == kNoGrip)
    return kNoGrip;
  // Stored only after the graph has accepted the node, so a refused grip leaves the parameter's
  // previous grip id in place.
  gripId = newGripId;
  grip->setDefinitionPoint(definitionPoint);
  unsigned expressionIds[2] = {0, 0};
  const wchar_t* const sources[2] = {L"UpdatedX", L"UpdatedY"};
  // One expression per coordinate: index 0 follows the parameter's updated X and index 1 its
  // updated Y. Both have to be graph nodes before the grip can refer to them and before edges can
  // be drawn to their ids.
  for (int i = 0; i < 2; ++i) {
    auto expression = pzMakeCounted<PzDbBlockGripExpr>();
    (void)implOf<PzDbBlockGripExprImpl>(expression.get())
        ->connectTo(PzString(L"DeltaX"), nodeId, PzString(sources[i]));
    expressionIds[i] = shadow.addNode(expression.get());
  }
  // Keeps the order of the sources array: the first id is the X expression and the second the Y
  // expression.
  grip->setNodeId1(expressionIds[0]);
  grip->setNodeId2(expressionIds[1]);
  (void)graph->addEdge(newGripId, nodeId);
  (void)graph->addEdge(nodeId, expressionIds[0]);
  (void)graph->addEdge(nodeId, expressionIds[1]);
  return newGripId;
}

// ---------------------------------------------------------------------------
// PzDbBlockVisibilityGrip

PzDbBlockVisibilityGrip::PzDbBlockVisibilityGrip() : PzDbBlockGrip(new PzDbBlockGripImpl) {}
PzDbBlockVisibilityGrip::PzDbBlockVisibilityGrip(PzDbSystemInternals* impl) : PzDbBlockGrip(impl) {}
PzDbBlockVisibilityGrip::~PzDbBlockVisibilityGrip() = default;

// updateConnections passes over visibility parameters but not this grip, so the clearing pass does
// call this with false. Ignoring the call keeps the grip a member even in states that don't list
// it, so the user can still switch back.
void PzDbBlockVisibilityGrip::setMemberOfCurrentVisibilitySet(bool) {}

Pzen::ErrorStatus PzDbBlockVisibilityGrip::dxfInFields(PzDbDxfFiler* filer) {
  // With no fields of its own, the grip hands the shared helper just its registered class name,
  // and dxfOutFields passes the same one so that the two agree.
  return pzdyn::dxfInPlainGrip(this, filer, classRow().registeredName);
}

Pzen::ErrorStatus PzDbBlockVisibilityGrip::dxfOutFields(PzDbDxfFiler* filer) const {
  return pzdyn::dxfOutPlainGrip(this, filer, classRow().registeredName);
}
