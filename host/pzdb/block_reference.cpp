// Block references: the record they show and the records' reference lists,
// geometry and the block transform, owned attributes, transforms, clones,
// the module's two slots and filing.
#include "pzdb/block_reference.h"

#include "pzdb/attribute.h"
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/internal/block_internals.h"
#include "pzdb/internal/entity_support.h"
#include "pzdb/internal/field_list.h"
#include "pzdb/internal/id_table.h"

#include "pzbase/downcast.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Shows a block record at a position with scale, rotation and normal, and owns the attributes that
// go with it. Outside a drawing the attributes are held by pointer; when the reference joins one,
// they are added to the database and listed by id. Each record lists the references to it, and
// relink updates those lists when a reference joins, is erased or restored, changes its record or
// is read from a filer. The readers collect their data in a FiledReference, which keepFiled then
// takes over.
PZRX_DEFINE_MEMBERS(PzDbBlockReference)

namespace {

class PzDbBlockReferenceImpl : public PzDbEntityImpl {
public:
  // May be null: the reference then shows no record and no list mentions it.
  PzDbObjectId record;
  PzGePoint3d position;
  PzGeScale3d scale;
  // Radians from 0 up to but not including a full turn; the setters, transformBy and keepFiled
  // pass it through normalizedAngle.
  double rotation = 0.0;
  // Kept at unit length by setNormal, transformBy and keepFiled.
  PzGeVector3d normal = PzGeVector3d::kZAxis;
  PzArray<PzDbObjectId> attributeIds;                // in a drawing
  std::vector<PzSmartPtr<PzDbAttribute>> attributes; // outside any drawing
  PzSmartPtr<PzRxObject> cachedContext;
  PzSmartPtr<PzDbBlockTableRecord> nonResidentClone;

  Pzen::ErrorStatus onErase(PzDbObject* object, bool erasing) override;
};

// Opens `recordId` for write (erased included) as a block record and hands
// its implementation to `change`.
template <class F> void changeRecord(const PzDbObjectId& recordId, F&& change) {
  // Null stands for no record, so relink can be called without testing its arguments.
  if (recordId.isNull())
    return;
  PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(recordId, PzDb::kForWrite, true);
  if (auto* record = dynamic_cast<PzDbBlockTableRecord*>(object.get()))
    change(implOf<PzDbImpBlockTableRecord>(record));
}

// Keeps the lists of the records a reference in a drawing moves between:
// `from` stops listing it, `to` lists it while `listed`.
void relink(const PzDbObjectId& reference, const PzDbObjectId& from, const PzDbObjectId& to,
            bool listed) {
  // With equal ids only the second step runs; onErase uses this to list or unlist the reference
  // without moving it.
  if (from != to)
    changeRecord(from, [&](PzDbImpBlockTableRecord* impl) { impl->removeReferenceId(reference); });
  // An unlisted reference is removed from the new record as well, so an erased reference that
  // changes its record appears in neither list.
  changeRecord(to, [&](PzDbImpBlockTableRecord* impl) {
    if (listed)
      impl->addReferenceId(reference);
    else
      impl->removeReferenceId(reference);
  });
}

bool isBlockRecord(const PzDbObjectId& id) {
  // Validity is tested first because the stub is dereferenced next. The object is inspected
  // without opening it, and erased records pass; setBlockTableRecord tests for those itself.
  return id.isValid() && pzrxDowncast<const PzDbBlockTableRecord>(id.stub()->object) != nullptr;
}

// Whether a filed attribute id may be owned by `reference`: an attribute,
// which in a drawing no other object owns.
bool acceptsAttributeId(const PzDbBlockReference* reference, const PzDbObjectId& id) {
  if (!id.isValid() || !pzrxDowncast<const PzDbAttribute>(id.stub()->object))
    return false;
  // Outside a drawing the ids are merely named and not owned, so the owner does not matter.
  if (!reference->isDatabaseResident())
    return true;
  PzDbObjectId owner = id.stub()->object->ownerId();
  // A null owner means the attribute is still free. One that belongs to another object is refused,
  // as this reference would otherwise move it along with its own.
  return owner.isNull() || owner == reference->objectId();
}

double normalizedAngle(double angle) {
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  // fmod keeps the sign of the angle, hence the added turn below: -pi/2 becomes 3pi/2.
  double result = std::fmod(angle, kTwoPi);
  if (result < 0.0)
    result += kTwoPi;
  // A tiny negative angle such as -1e-20 rounds to exactly a full turn when the turn is added, and
  // must come out as 0 to stay in range.
  return result >= kTwoPi ? 0.0 : result;
}

// The linear part of `matrix` divided by its scale: an orthogonal matrix.
PzGeMatrix3d orthogonalPart(const PzGeMatrix3d& matrix, double scale) {
  // The scale must not be zero; transformBy calls this only for matrices that do not collapse to a
  // point. The result is orthogonal only for a conformal matrix.
  PzGeMatrix3d q = matrix;
  for (unsigned row = 0; row < 3; ++row) {
    // The translation is dropped because only directions are wanted; transformBy applies it to the
    // position separately.
    q(row, 3) = 0.0;
    for (unsigned col = 0; col < 3; ++col)
      q(row, col) /= scale;
  }
  return q;
}

// What a reference files beside the entity part, read whole before any of
// it is kept.
// Where a reference shows its record, as filed.
struct Placement {
  PzGePoint3d position;
  // Three plain numbers in place of a PzGeScale3d, since the field table addresses each factor by
  // its own member pointer.
  double sx = 1.0, sy = 1.0, sz = 1.0;
  double rotation = 0.0;
  PzGeVector3d normal = PzGeVector3d::kZAxis;

  // A zero normal has no direction to bring to unit length, and an infinite or NaN angle cannot be
  // brought into one turn.
  bool isValid() const { return !normal.isZeroLength() && std::isfinite(rotation); }
  PzGeScale3d scale() const { return PzGeScale3d(sx, sy, sz); }
};

using P = pzdb_fields::Fields<Placement>;
// After the record: 10 position, 41, 42, 43 scale, 50 rotation, 210 normal.
constexpr pzdb_fields::Field<Placement> kPlacementFields[] = {
    P::point(10, &Placement::position), P::real(41, &Placement::sx),
    P::real(42, &Placement::sy),        P::real(43, &Placement::sz),
    P::angle(50, &Placement::rotation), P::vector(210, &Placement::normal)};

// Filled by both readers; the object takes its record, placement and attribute ids from here only
// after the filer status and the placement have been checked.
struct FiledReference {
  PzDbObjectId record;
  Placement placement;
  PzArray<PzDbObjectId> attributeIds;
};

} // namespace

Pzen::ErrorStatus PzDbBlockReferenceImpl::onErase(PzDbObject* object, bool erasing) {
  Pzen::ErrorStatus status = PzDbEntityImpl::onErase(object, erasing);
  // Outside a drawing the reference owns only the attributes it holds; the
  // ids it names (read from a filer) belong to their owners.
  const PzArray<PzDbObjectId> owned =
      object->isDatabaseResident() ? attributeIds : PzArray<PzDbObjectId>();
  // Attributes are opened with erased ones included, so that restoring the reference also reaches
  // those erased along with it.
  for (const PzDbObjectId& id : owned) {
    PzDbObject* attribute = nullptr;
    if (pzdbOpenObject(attribute, id, PzDb::kForWrite, true) != Pzen::eOk)
      continue;
    // An id in the list may belong to another object, and such an attribute is left alone.
    if (attribute->ownerId() == object->objectId())
      (void)attribute->erase(erasing);
    (void)attribute->close();
  }
  // Attributes held by pointer follow the reference without an owner test, since they are in no
  // drawing.
  for (const PzSmartPtr<PzDbAttribute>& attribute : attributes)
    (void)attribute->erase(erasing);
  if (object->isDatabaseResident())
    relink(object->objectId(), record, record, !erasing);
  return status;
}

// ---------------------------------------------------------------------------
// Joining a drawing

Pzen::ErrorStatus pzdbCheckEntityMayJoin(const PzDbEntity* entity, const PzDbDatabase* database) {
  // Entities other than block references name no record and may join any drawing.
  auto* reference = pzrxDowncast<const PzDbBlockReference>(entity);
  if (!reference)
    return Pzen::eOk;
  const PzDbObjectId& record = implOf<PzDbBlockReferenceImpl>(reference)->record;
  // An id has meaning only in its own database, so a reference to another drawing's record is
  // refused before it joins.
  return record.isNull() || record.database() == database ? Pzen::eOk : Pzen::eInvalidInput;
}

void pzdbSetFiledAttributes(PzDbBlockReference* reference,
                            const PzArray<PzDbObjectId>& attributes) {
  // Replaces the whole list without the acceptsAttributeId test the readers make, so the caller
  // answers for the ids.
  implOf<PzDbBlockReferenceImpl>(reference)->attributeIds = attributes;
}

// Has to run once the reference is in the drawing, since it uses the reference's database and
// object id.
void pzdbEntityJoinedDrawing(PzDbEntity* entity) {
  auto* reference = pzrxDowncast<PzDbBlockReference>(entity);
  if (!reference)
    return;
  PzDbBlockReferenceImpl* impl = implOf<PzDbBlockReferenceImpl>(reference);
  PzDbDatabase* db = reference->database();
  // Taken out of the reference first, so that an attribute does not appear both by pointer and by
  // id; attributeIterator walks both lists. The local vector keeps the objects alive during the
  // loop.
  std::vector<PzSmartPtr<PzDbAttribute>> held = std::move(impl->attributes);
  impl->attributes.clear();
  for (const PzSmartPtr<PzDbAttribute>& attribute : held) {
    PzDbObjectId id;
    if (db->addPzDbObject(id, attribute.get()) != Pzen::eOk)
      continue;
    (void)attribute->setOwnerId(reference->objectId());
    impl->attributeIds.append(id);
  }
  // The second guard after pzdbCheckEntityMayJoin: a record of another database is dropped, not
  // linked.
  if (!impl->record.isNull() && impl->record.database() != db)
    impl->record = PzDbObjectId();
  // The old record is given as null because a reference outside a drawing is on no list. An erased
  // reference joins unlisted.
  relink(reference->objectId(), PzDbObjectId(), impl->record, !reference->isErased());
}

// ---------------------------------------------------------------------------
// Construction, record, geometry

PzDbBlockReference::PzDbBlockReference() : PzDbEntity(new PzDbBlockReferenceImpl) {}
PzDbBlockReference::~PzDbBlockReference() = default;

PzDbObjectId PzDbBlockReference::blockTableRecord() const {
  assertReadEnabled();
  return implOf<PzDbBlockReferenceImpl>(this)->record;
}

Pzen::ErrorStatus PzDbBlockReference::setBlockTableRecord(const PzDbObjectId& recordId) {
  // A null id skips the checks and detaches the reference from its record.
  if (!recordId.isNull()) {
    if (!recordId.isValid())
      return Pzen::eInvalidObjectId;
    if (!isBlockRecord(recordId))
      return Pzen::eWrongObjectType;
    if (recordId.isErased())
      return Pzen::eWasErased;
    // A reference without a database may name a record of any drawing; the match is then checked
    // when it joins.
    if (database() && recordId.database() != database())
      return Pzen::eInvalidInput;
  }
  assertWriteEnabled();
  PzDbBlockReferenceImpl* impl = implOf<PzDbBlockReferenceImpl>(this);
  // Read before it is overwritten, as relink needs the old record to take the reference off its
  // list.
  PzDbObjectId previous = impl->record;
  impl->record = recordId;
  if (isDatabaseResident())
    relink(objectId(), previous, recordId, !isErased());
  return Pzen::eOk;
}

PzGePoint3d PzDbBlockReference::position() const {
  assertReadEnabled();
  return implOf<PzDbBlockReferenceImpl>(this)->position;
}

Pzen::ErrorStatus PzDbBlockReference::setPosition(const PzGePoint3d& position) {
  assertWriteEnabled();
  // Moves the insertion point alone. The attributes have their own geometry and stay where they
  // are, unlike in transformBy and moveStretchPointsAt.
  implOf<PzDbBlockReferenceImpl>(this)->position = position;
  return Pzen::eOk;
}

PzGeScale3d PzDbBlockReference::scaleFactors() const {
  assertReadEnabled();
  return implOf<PzDbBlockReferenceImpl>(this)->scale;
}

Pzen::ErrorStatus PzDbBlockReference::setScaleFactors(const PzGeScale3d& scale) {
  assertWriteEnabled();
  implOf<PzDbBlockReferenceImpl>(this)->scale = scale;
  return Pzen::eOk;
}

double PzDbBlockReference::rotation() const {
  assertReadEnabled();
  return implOf<PzDbBlockReferenceImpl>(this)->rotation;
}

Pzen::ErrorStatus PzDbBlockReference::setRotation(double rotation) {
  assertWriteEnabled();
  implOf<PzDbBlockReferenceImpl>(this)->rotation = normalizedAngle(rotation);
  return Pzen::eOk;
}

PzGeVector3d PzDbBlockReference::normal() const {
  assertReadEnabled();
  return implOf<PzDbBlockReferenceImpl>(this)->normal;
}

Pzen::ErrorStatus PzDbBlockReference::setNormal(const PzGeVector3d& normal) {
  // A zero vector cannot be brought to unit length, so it is refused and the old normal stays.
  if (normal.isZeroLength())
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  implOf<PzDbBlockReferenceImpl>(this)->normal = normal.normal();
  return Pzen::eOk;
}

PzGeMatrix3d PzDbBlockReference::blockTransform() const {
  assertReadEnabled();
  const PzDbBlockReferenceImpl* impl = implOf<PzDbBlockReferenceImpl>(this);
  // Applied from right to left: scale, turn about Z, tilt into the plane of the normal, move.
  // Example with normal Z, where the tilt changes nothing: scale 2, a quarter turn and position
  // (10, 0, 0) take the block point (1, 0, 0) to (2, 0, 0), (0, 2, 0) and finally (10, 2, 0).
  // Another order would scale or turn the position too.
  return PzGeMatrix3d::translation(impl->position.asVector()) *
         PzGeMatrix3d::planeToWorld(impl->normal) *
         PzGeMatrix3d::rotation(impl->rotation, PzGeVector3d::kZAxis) *
         PzGeMatrix3d::scaling(impl->scale);
}

// ---------------------------------------------------------------------------
// Attributes

Pzen::ErrorStatus PzDbBlockReference::appendAttribute(PzDbObjectId& id, PzDbAttribute* attribute) {
  // Cleared first, so that a refused call does not leave an old id with the caller.
  id = PzDbObjectId();
  if (!attribute)
    return Pzen::eInvalidInput;
  // An attribute already in a drawing has a place there and cannot be added a second time.
  if (attribute->isDatabaseResident())
    return Pzen::eAlreadyPresent;
  PzDbBlockReferenceImpl* impl = implOf<PzDbBlockReferenceImpl>(this);
  // Outside a drawing the attribute is kept by pointer and the id stays null even on success; it
  // gets one in pzdbEntityJoinedDrawing. The same object is not held twice.
  if (!isDatabaseResident()) {
    for (const PzSmartPtr<PzDbAttribute>& held : impl->attributes)
      if (held.get() == attribute)
        return Pzen::eAlreadyPresent;
    assertWriteEnabled();
    impl->attributes.emplace_back(attribute);
    return Pzen::eOk;
  }
  assertWriteEnabled();
  Pzen::ErrorStatus status = database()->addPzDbObject(id, attribute);
  if (status != Pzen::eOk)
    return status;
  (void)attribute->setOwnerId(objectId());
  // Listed only after the database took the attribute, so a failed addition leaves the list as it
  // was.
  impl->attributeIds.append(id);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbBlockReference::appendAttribute(PzDbAttribute* attribute) {
  PzDbObjectId id;
  return appendAttribute(id, attribute);
}

std::unique_ptr<PzDbObjectIterator> PzDbBlockReference::attributeIterator() const {
  assertReadEnabled();
  const PzDbBlockReferenceImpl* impl = implOf<PzDbBlockReferenceImpl>(this);
  // The iterator gets its own list, ids first and then held attributes, so a later change to the
  // reference does not disturb a walk already begun. An item has either an id or an object, not
  // both.
  std::vector<PzDbObjectIterator::Item> items;
  for (const PzDbObjectId& id : impl->attributeIds)
    items.push_back({id, nullptr});
  for (const PzSmartPtr<PzDbAttribute>& attribute : impl->attributes)
    items.push_back({PzDbObjectId(), PzSmartPtr<PzDbEntity>(attribute.get())});
  return std::make_unique<PzDbObjectIterator>(std::move(items));
}

// ---------------------------------------------------------------------------
// Transforms and copies

Pzen::ErrorStatus PzDbBlockReference::transformBy(const PzGeMatrix3d& matrix) {
  if (!pzdb_entity::isConformal(matrix))
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  PzDbBlockReferenceImpl* impl = implOf<PzDbBlockReferenceImpl>(this);
  double factor = matrix.scale();
  // The direction part divides by the scale, so a matrix that collapses everything to a point
  // skips it. The orientation is then kept, and only scale and position change.
  if (!pzdb_entity::collapsesToPoint(matrix)) {
    PzGeMatrix3d q = orthogonalPart(matrix, factor);
    bool mirrored = q.det() < 0.0;
    // The block's frame after the transform, a proper rotation: a mirror is
    // taken out as a negated X scale.
    PzGeMatrix3d frame = q * PzGeMatrix3d::planeToWorld(impl->normal) *
                         PzGeMatrix3d::rotation(impl->rotation, PzGeVector3d::kZAxis);
    // Undoes the mirror on the block's own X axis, and the negated sx below puts it back. Example:
    // mirroring x on an unrotated reference with normal Z makes the frame the identity, so
    // rotation stays 0, the normal stays Z and sx goes from 1 to -1.
    if (mirrored)
      frame = frame * PzGeMatrix3d::scaling(PzGeScale3d(-1.0, 1.0, 1.0));
    // The third column is where the block's Z axis ends up.
    PzGeVector3d normal = PzGeVector3d(frame(0, 2), frame(1, 2), frame(2, 2)).normal();
    // Seen in the plane of the new normal, the frame is a plain turn about Z. Its first column
    // holds cosine and sine, so a quarter turn reads (0, 1) and atan2 gives pi/2.
    PzGeMatrix3d inPlane = PzGeMatrix3d::worldToPlane(normal) * frame;
    impl->normal = normal;
    impl->rotation = normalizedAngle(std::atan2(inPlane(1, 0), inPlane(0, 0)));
    if (mirrored)
      impl->scale.sx = -impl->scale.sx;
  }
  // One factor serves all three axes because the matrix is conformal. The product keeps the sign
  // set for a mirror.
  impl->scale = impl->scale * factor;
  // Uses the full matrix, translation included, which the orientation above left out.
  impl->position.transformBy(matrix);
  // Attributes are placed by their own geometry and not through blockTransform, so they must be
  // transformed separately to stay with the block.
  for (auto it = attributeIterator(); !it->done(); it->step())
    if (PzSmartPtr<PzDbEntity> attribute = it->entity(PzDb::kForWrite))
      (void)attribute->transformBy(matrix);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbBlockReference::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  // Adds a single point, which is why moveStretchPointsAt reacts to index 0 alone.
  points.append(position());
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbBlockReference::moveStretchPointsAt(const PzArray<int>& indices,
                                                          const PzGeVector3d& offset) {
  // Other indices are no error: the call succeeds and nothing moves.
  if (!indices.contains(0))
    return Pzen::eOk;
  assertWriteEnabled();
  implOf<PzDbBlockReferenceImpl>(this)->position += offset;
  PzGeMatrix3d move = PzGeMatrix3d::translation(offset);
  // The attributes make the same move, so their offset from the insertion point is unchanged.
  for (auto it = attributeIterator(); !it->done(); it->step())
    if (PzSmartPtr<PzDbEntity> attribute = it->entity(PzDb::kForWrite))
      (void)attribute->transformBy(move);
  return Pzen::eOk;
}

PzSmartPtr<PzRxObject> PzDbBlockReference::clone() const {
  PzSmartPtr<PzRxObject> copy = PzDbEntity::clone();
  auto* reference = dynamic_cast<PzDbBlockReference*>(copy.get());
  if (!reference)
    return copy;
  // A copy filer gets no attribute ids from dwgOutFields, so the copy receives attributes here,
  // each a clone of its own. The iterator covers attributes in the drawing as well as held ones,
  // and those that do not open are passed over.
  for (auto it = attributeIterator(); !it->done(); it->step()) {
    PzSmartPtr<PzDbEntity> attribute = it->entity(PzDb::kForRead);
    if (!attribute)
      continue;
    PzSmartPtr<PzDbAttribute> attributeCopy(attribute->clone());
    if (attributeCopy)
      (void)reference->appendAttribute(attributeCopy.get());
  }
  return copy;
}

// ---------------------------------------------------------------------------
// The module's slots

PzRxObject* PzDbBlockReference::cachedRepresentationContext() const {
  // The module's slots are used without asserting that the object is open. The plain pointer
  // returned is good only while something holds the object, as the slot does until it is set anew
  // or cleared.
  return implOf<PzDbBlockReferenceImpl>(this)->cachedContext.get();
}

void PzDbBlockReference::setCachedRepresentationContext(PzRxObject* context) {
  PzDbBlockReferenceImpl* impl = implOf<PzDbBlockReferenceImpl>(this);
  // Setting the object already held leaves the slot untouched.
  if (impl->cachedContext.get() != context)
    impl->cachedContext = PzSmartPtr<PzRxObject>(context);
}

void PzDbBlockReference::clearCachedRepresentationContext() {
  implOf<PzDbBlockReferenceImpl>(this)->cachedContext = nullptr;
}

PzSmartPtr<PzDbBlockTableRecord> PzDbBlockReference::nonResidentBlockClone() const {
  // Returned as a smart pointer, so the caller's clone outlives a later clearing of the slot.
  return implOf<PzDbBlockReferenceImpl>(this)->nonResidentClone;
}

void PzDbBlockReference::setNonResidentBlockClone(const PzSmartPtr<PzDbBlockTableRecord>& clone) {
  implOf<PzDbBlockReferenceImpl>(this)->nonResidentClone = clone;
}

void PzDbBlockReference::clearNonResidentBlockClone() {
  implOf<PzDbBlockReferenceImpl>(this)->nonResidentClone = nullptr;
}

// ---------------------------------------------------------------------------
// Filing

namespace {

// Takes over what was read: a reference in a drawing moves between the
// records' lists, except when undo plays back (the records restore their
// own lists then).
void keepFiled(PzDbBlockReference* reference, FiledReference& filed, bool relinkRecords) {
  PzDbBlockReferenceImpl* impl = implOf<PzDbBlockReferenceImpl>(reference);
  // Saved before the record is overwritten, because relink needs both.
  PzDbObjectId previous = impl->record;
  impl->record = filed.record;
  impl->position = filed.placement.position;
  impl->scale = filed.placement.scale();
  // Filed values are brought to the form the setters guarantee: angle within one turn, normal of
  // unit length.
  impl->rotation = normalizedAngle(filed.placement.rotation);
  impl->normal = pzdb_entity::unitVector(filed.placement.normal);
  impl->attributeIds = filed.attributeIds;
  if (relinkRecords && reference->isDatabaseResident())
    relink(reference->objectId(), previous, filed.record, !reference->isErased());
}

Placement placementOf(const PzDbBlockReferenceImpl* impl) {
  // Filled by position, so the order must follow the members of Placement.
  return {impl->position, impl->scale.sx, impl->scale.sy,
          impl->scale.sz, impl->rotation, impl->normal};
}

bool filedForDrawing(const PzDbBlockReference* reference, const PzDbObjectId& record) {
  // Without a database any block record will do; otherwise it must come from the reference's own
  // drawing.
  return isBlockRecord(record) &&
         (!reference->database() || record.database() == reference->database());
}

} // namespace

Pzen::ErrorStatus PzDbBlockReference::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbBlockReferenceImpl* impl = implOf<PzDbBlockReferenceImpl>(this);
  // Record, placement, count, ids: dwgInFields reads in exactly this order, so a change here needs
  // the same change there.
  filer->wrHardPointerId(impl->record);
  pzdb_fields::dwgOut<Placement>(filer, placementOf(impl), kPlacementFields);
  // Left out for a copy, which would otherwise name the attributes of the original; clone gives it
  // its own.
  if (filer->filerType() != PzDb::kCopyFiler) {
    filer->wrInt32(impl->attributeIds.length());
    for (const PzDbObjectId& id : impl->attributeIds)
      filer->wrHardOwnershipId(id);
  }
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbBlockReference::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbBlockReferenceImpl* impl = implOf<PzDbBlockReferenceImpl>(this);
  FiledReference filed;
  filed.record = filer->rdHardPointerId();
  pzdb_fields::dwgIn<Placement>(filer, filed.placement, kPlacementFields);
  // A copy filer carries no ids, so the current list is kept; for other filers it is emptied and
  // read anew.
  filed.attributeIds = impl->attributeIds;
  if (filer->filerType() != PzDb::kCopyFiler) {
    filed.attributeIds.removeAll();
    PzDbIdSet seen;
    std::int32_t count = filer->rdInt32();
    // A failed read ends the loop as well, so a count larger than the data does not run to its
    // end. A negative count reads nothing.
    for (std::int32_t i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i) {
      // Read before it is judged, because a refused id still takes up its place in the data.
      PzDbObjectId id = filer->rdHardOwnershipId();
      if (acceptsAttributeId(this, id) && seen.insert(id))
        filed.attributeIds.append(id);
    }
  }
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (!filed.placement.isValid())
    return Pzen::eFilerError;
  // An unsuitable record does not fail the reading; the reference is kept and shows nothing.
  if (!filedForDrawing(this, filed.record))
    filed.record = PzDbObjectId();
  keepFiled(this, filed, filer->filerType() != PzDb::kUndoFiler);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbBlockReference::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbBlockReferenceImpl* impl = implOf<PzDbBlockReferenceImpl>(this);
  filer->wrSubclassMarker(L"AcDbBlockReference");
  // Group 66 announces attributes and is written only when at least one is not erased, in line
  // with the 360 items below.
  if (std::any_of(impl->attributeIds.begin(), impl->attributeIds.end(),
                  [](const PzDbObjectId& id) { return !id.isErased(); }))
    filer->wrInt16(66, 1);
  // Opened even when erased, so the name is still written; without a block record there is no
  // group 2.
  PzSmartPtr<PzDbObject> record = PzDbObjectIdImpl::openObject(impl->record, PzDb::kForRead, true);
  if (auto* named = dynamic_cast<PzDbBlockTableRecord*>(record.get()))
    filer->wrString(2, named->getName());
  pzdb_fields::dxfOut<Placement>(filer, placementOf(impl), kPlacementFields);
  for (const PzDbObjectId& id : impl->attributeIds)
    if (!id.isErased())
      filer->wrObjectId(360, id);
  return filer->filerStatus();
}

namespace {

// The record of `name` in the block table of `database`; null when none.
PzDbObjectId recordNamed(PzDbDatabase* database, const PzString& name) {
  // A filer without a database has no block table to look in.
  if (!database)
    return PzDbObjectId();
  PzSmartPtr<PzDbObject> object =
      PzDbObjectIdImpl::openObject(database->blockTableId(), PzDb::kForRead);
  auto* table = dynamic_cast<PzDbSymbolTable*>(object.get());
  PzDbObjectId id;
  // An unknown name gives null, which leaves the reference without a record and does not stop the
  // reading.
  if (!table || table->getIdAt(name, id) != Pzen::eOk)
    return PzDbObjectId();
  return id;
}

} // namespace

Pzen::ErrorStatus PzDbBlockReference::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // Checked before anything is collected, so data under another marker changes none of the
  // reference's own members.
  if (!filer->atSubclassData(L"AcDbBlockReference"))
    return Pzen::eBadDxfData;
  const PzDbBlockReferenceImpl* impl = implOf<PzDbBlockReferenceImpl>(this);
  // Record and placement start from the current values, so a group missing in the data leaves its
  // value as it was. The attribute list starts empty: attributes not named in the data are no
  // longer listed.
  FiledReference filed{impl->record, placementOf(impl), PzArray<PzDbObjectId>()};
  PzDbIdSet seen;
  while (!filer->atSubclassEnd()) {
    // Group 66 has no branch and no entry in the placement table, so the list comes from the 360
    // items alone.
    const int code = filer->nextItem();
    if (code == 2) {
      // DXF names the record where DWG stores its id, so the name is looked up in the filer's
      // database.
      filed.record = recordNamed(filer->database(), filer->rdString());
    } else if (code == 360) {
      PzDbObjectId id = filer->rdObjectId();
      // An id named twice is kept once, so transformBy does not apply a matrix to the same
      // attribute twice.
      if (acceptsAttributeId(this, id) && seen.insert(id))
        filed.attributeIds.append(id);
    } else {
      (void)pzdb_fields::dxfInItem<Placement>(filer, filed.placement, kPlacementFields, code);
    }
  }
  // Tested after the loop and before keepFiled, so a broken section leaves record, placement and
  // attribute list unchanged.
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (!filed.placement.isValid())
    return Pzen::eBadDxfData;
  if (!filedForDrawing(this, filed.record))
    filed.record = PzDbObjectId();
  keepFiled(this, filed, true);
  return Pzen::eOk;
}
