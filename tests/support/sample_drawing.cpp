// The sample drawing: built through the host's public operations only.
#include "support/sample_drawing.h"

#include "pzdb/attribute.h"
#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"
#include "pzdb/curves.h"
#include "pzdb/dictionary.h"
#include "pzdb/dimension.h"
#include "pzdb/hatch.h"
#include "pzdb/leader.h"
#include "pzdb/symbol_table.h"
#include "pzdb/text.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// One entity of every kind the host has except references and attributes,
// offset by `at`, on layer `layer`.
std::vector<PzSmartPtr<PzDbEntity>>
entitiesOfEveryKind(const PzGeVector3d& at, const PzString& layer, const PzDbObjectId& picture) {
  // The entities are gathered here without an owner, and the caller decides where they go.
  // fillSampleDrawing calls this twice, since an entity can belong to one block only: at offset
  // zero for PANEL, and at (20, 0, 0) for model space.
  std::vector<PzSmartPtr<PzDbEntity>> entities;
  const PzGePoint3d o = PzGePoint3d::kOrigin + at;
  entities.push_back(PzSmartPtr<PzDbEntity>(pzMakeCounted<PzDbLine>(o, o + PzGeVector3d(4, 0, 0))));
  entities.push_back(
      PzSmartPtr<PzDbEntity>(pzMakeCounted<PzDbCircle>(o, PzGeVector3d::kZAxis, 1.5)));
  entities.push_back(PzSmartPtr<PzDbEntity>(pzMakeCounted<PzDbArc>(
      o + PzGeVector3d(1, 1, 0), PzGeVector3d::kZAxis, 2.0, 0.25, std::numbers::pi)));
  auto polyline = pzMakeCounted<PzDbPolyline>();
  EXPECT_EQ(polyline->addVertexAt(0, PzGePoint2d(o.x, o.y)), Pzen::eOk);
  // Only the middle vertex is given the three extra values; its neighbours keep the defaults, so
  // filing meets both cases in one polyline.
  EXPECT_EQ(polyline->addVertexAt(1, PzGePoint2d(o.x + 2, o.y), 0.5, 0.1, 0.2), Pzen::eOk);
  EXPECT_EQ(polyline->addVertexAt(2, PzGePoint2d(o.x + 2, o.y + 3)), Pzen::eOk);
  polyline->setClosed(true);
  entities.push_back(polyline);
  auto text = pzMakeCounted<PzDbText>();
  text->setPosition(o + PzGeVector3d(0, 5, 0));
  EXPECT_EQ(text->setHeight(0.5), Pzen::eOk);
  // The caret and the real line break are characters that a text format has to escape, so this
  // string shows whether they survive filing.
  text->setTextString(L"Panel ^ caret, line\nbreak");
  text->setRotation(0.3);
  entities.push_back(text);
  auto mtext = pzMakeCounted<PzDbMText>();
  mtext->setLocation(o + PzGeVector3d(0, 7, 0));
  EXPECT_EQ(mtext->setWidth(6.0), Pzen::eOk);
  EXPECT_EQ(mtext->setTextHeight(0.4), Pzen::eOk);
  // After C++ escaping the string holds \P, the paragraph break of multiline text, so it reads as
  // "two" above "lines".
  mtext->setContents(L"two\\Plines");
  entities.push_back(mtext);
  auto hatch = pzMakeCounted<PzDbHatch>();
  // A triangular loop given by points alone, with no source entity ids.
  EXPECT_EQ(hatch->appendLoop(PzArray<PzGePoint2d>{PzGePoint2d(o.x, o.y), PzGePoint2d(o.x + 1, o.y),
                                                   PzGePoint2d(o.x + 1, o.y + 1)}),
            Pzen::eOk);
  entities.push_back(hatch);
  auto aligned = pzMakeCounted<PzDbAlignedDimension>();
  aligned->setXLine1Point(o);
  aligned->setXLine2Point(o + PzGeVector3d(4, 0, 0));
  aligned->setDimLinePoint(o + PzGeVector3d(4, -1, 0));
  aligned->setTextPosition(o + PzGeVector3d(2, -1, 0));
  // The picture is referred to by id, so its block must be in the drawing before this function is
  // called.
  aligned->setDimBlockId(picture);
  entities.push_back(aligned);
  auto rotated = pzMakeCounted<PzDbRotatedDimension>();
  rotated->setXLine1Point(o);
  rotated->setXLine2Point(o + PzGeVector3d(0, 3, 0));
  rotated->setDimLinePoint(o + PzGeVector3d(-1, 3, 0));
  // The measured points lie 3 apart along y. Turned by a quarter circle the dimension measures 3;
  // at rotation 0 it would measure along x and give 0.
  rotated->setRotation(std::numbers::pi / 2);
  rotated->setDimBlockId(picture);
  entities.push_back(rotated);
  auto leader = pzMakeCounted<PzDbLeader>();
  leader->appendVertex(o + PzGeVector3d(5, 5, 0));
  leader->appendVertex(o + PzGeVector3d(6, 6, 0));
  leader->appendVertex(o + PzGeVector3d(8, 6, 0));
  entities.push_back(leader);
  auto mleader = pzMakeCounted<PzDbMLeader>();
  int index = -1;
  mleader->addLeaderLine(
      PzArray<PzGePoint3d>{o + PzGeVector3d(9, 0, 0), o + PzGeVector3d(10, 1, 0)}, index);
  mleader->setContentLocation(o + PzGeVector3d(10, 1, 0));
  mleader->setContents(L"note");
  entities.push_back(mleader);
  // One pass at the end puts the layer on each entity, so a kind added above needs no layer call
  // of its own.
  for (const PzSmartPtr<PzDbEntity>& entity : entities)
    EXPECT_EQ(entity->setLayer(layer), Pzen::eOk);
  return entities;
}

// Fills the record with its entities first and adds it to the block table last, which yields the
// id. The origin is deliberately not zero, so losing it in filing would show.
PzDbObjectId addBlock(PzDbDatabase& db, const PzString& name,
                      const std::vector<PzSmartPtr<PzDbEntity>>& entities) {
  auto record = pzMakeCounted<PzDbBlockTableRecord>();
  EXPECT_EQ(record->setName(name), Pzen::eOk);
  EXPECT_EQ(record->setOrigin(PzGePoint3d(0.5, 0.25, 0)), Pzen::eOk);
  for (const PzSmartPtr<PzDbEntity>& entity : entities)
    EXPECT_EQ(record->appendPzDbEntity(entity.get()), Pzen::eOk);
  PzSmartPtr<PzDbBlockTable> table = pzdbOpen<PzDbBlockTable>(db.blockTableId(), PzDb::kForWrite);
  PzDbObjectId id;
  EXPECT_EQ(table->add(id, record.get()), Pzen::eOk);
  return id;
}

// Opens the record for this one append and lets it go on return, so the next call can open the
// same record for write.
PzDbObjectId appendTo(const PzDbObjectId& recordId, PzDbEntity* entity) {
  PzSmartPtr<PzDbBlockTableRecord> record =
      pzdbOpen<PzDbBlockTableRecord>(recordId, PzDb::kForWrite);
  PzDbObjectId id;
  EXPECT_EQ(record->appendPzDbEntity(id, entity), Pzen::eOk);
  return id;
}

// Builds a reference that is not yet in a drawing, with its attribute already attached; appendTo
// places both. The attribute's position is computed from the insertion point without applying the
// rotation: a reference at (40, 10, 0) gets its attribute at (40, 9, 0).
PzSmartPtr<PzDbBlockReference> referenceOf(const PzDbObjectId& record, const PzGePoint3d& at,
                                           double rotation, const PzString& value) {
  auto reference = pzMakeCounted<PzDbBlockReference>();
  EXPECT_EQ(reference->setBlockTableRecord(record), Pzen::eOk);
  EXPECT_EQ(reference->setPosition(at), Pzen::eOk);
  EXPECT_EQ(reference->setRotation(rotation), Pzen::eOk);
  auto attribute = pzMakeCounted<PzDbAttribute>();
  EXPECT_EQ(attribute->setTag(L"NUMBER"), Pzen::eOk);
  attribute->setTextString(value);
  attribute->setPosition(at + PzGeVector3d(0, -1, 0));
  EXPECT_EQ(reference->appendAttribute(attribute.get()), Pzen::eOk);
  return reference;
}

// Copies the chain into a new xrecord and stores it under the key. The dictionary must be open for
// write; callers that don't need the id discard it.
PzDbObjectId addXrecord(PzDbDictionary* dictionary, const PzString& key,
                        const PzSmartPtr<PzResBuf>& chain) {
  auto xrecord = pzMakeCounted<PzDbXrecord>();
  EXPECT_EQ(xrecord->setFromRbChain(chain.get()), Pzen::eOk);
  PzDbObjectId id;
  EXPECT_EQ(dictionary->setAt(key, xrecord.get(), id), Pzen::eOk);
  return id;
}

} // namespace

SampleDrawing fillSampleDrawing(PzDbDatabase& db) {
  SampleDrawing sample;
  // Extended data can be attached only under a registered application name, so this comes before
  // the setXData call below.
  EXPECT_TRUE(pzdbRegisterApp(&db, L"PZ_SAMPLE"));

  // BOLT and the dimension picture are made before PANEL, because PANEL's contents refer to both
  // by id.
  const PzDbObjectId bolt = addBlock(db, L"BOLT",
                                     {PzSmartPtr<PzDbEntity>(pzMakeCounted<PzDbCircle>(
                                         PzGePoint3d::kOrigin, PzGeVector3d::kZAxis, 0.25))});
  // The dimensions' picture.
  const PzDbObjectId picture = addBlock(db, L"DIMPICTURE",
                                        {PzSmartPtr<PzDbEntity>(pzMakeCounted<PzDbLine>(
                                            PzGePoint3d::kOrigin, PzGePoint3d(4, 0, 0)))});
  std::vector<PzSmartPtr<PzDbEntity>> panelEntities =
      entitiesOfEveryKind(PzGeVector3d(0, 0, 0), L"PANELS", picture);
  // Shares the tag NUMBER with the attributes that referenceOf makes; the definition holds "0",
  // while the references hold values of their own, "B1" and "P7".
  auto definition = pzMakeCounted<PzDbAttributeDefinition>();
  EXPECT_EQ(definition->setTag(L"NUMBER"), Pzen::eOk);
  definition->setTextString(L"0");
  panelEntities.push_back(definition);
  sample.panel = addBlock(db, L"PANEL", panelEntities);
  // The nested reference goes in after PANEL is in the table, since appendTo finds the record by
  // its id.
  sample.boltReference =
      appendTo(sample.panel, referenceOf(bolt, PzGePoint3d(3, 3, 0), 0.0, L"B1").get());

  // The scope releases the block table once the id of model space is known.
  PzDbObjectId modelSpace;
  {
    PzSmartPtr<PzDbBlockTable> table = pzdbOpen<PzDbBlockTable>(db.blockTableId(), PzDb::kForRead);
    EXPECT_EQ(table->getIdAt(kPzDbModelSpace, modelSpace), Pzen::eOk);
  }
  for (const PzSmartPtr<PzDbEntity>& entity :
       entitiesOfEveryKind(PzGeVector3d(20, 0, 0), L"0", picture))
    (void)appendTo(modelSpace, entity.get());
  // Position, rotation and scale all differ from their defaults, so that a dropped value would be
  // noticed.
  PzSmartPtr<PzDbBlockReference> panel =
      referenceOf(sample.panel, PzGePoint3d(40, 10, 0), 0.5, L"P7");
  EXPECT_EQ(panel->setScaleFactors(PzGeScale3d(2, 2, 2)), Pzen::eOk);
  sample.panelReference = appendTo(modelSpace, panel.get());
  // Set through the same pointer after the append, so the data lands on the reference now in model
  // space. The chain opens with the application name, code 1001, and its values follow: a string
  // and a 16-bit integer.
  EXPECT_EQ(panel->setXData(pzdbBuildChain({PzResBuf::newRb(1001, L"PZ_SAMPLE"),
                                            PzResBuf::newRb(1000, L"tagged"),
                                            PzResBuf::newRb(1070, std::int16_t{7})})
                                .get()),
            Pzen::eOk);

  // Dictionaries: SETTINGS > LIMITS > an xrecord, beside an xrecord; and
  // the reference's extension dictionary with one xrecord.
  PzSmartPtr<PzDbDictionary> named =
      pzdbOpen<PzDbDictionary>(db.namedObjectsDictionaryId(), PzDb::kForWrite);
  // Each dictionary is stored in its parent before anything is put into it, so the tree grows from
  // the named-objects dictionary downwards. The OWNER record further down points at the panel
  // reference, which is why the dictionaries come after the entities.
  auto settings = pzMakeCounted<PzDbDictionary>();
  EXPECT_EQ(named->setAt(L"SETTINGS", settings.get(), sample.settings), Pzen::eOk);
  auto limits = pzMakeCounted<PzDbDictionary>();
  EXPECT_EQ(settings->setAt(L"LIMITS", limits.get()), Pzen::eOk);
  (void)addXrecord(limits.get(), L"RANGE",
                   pzdbBuildChain({PzResBuf::newRb(40, 0.5), PzResBuf::newRb(40, 12.75),
                                   PzResBuf::newRb(10, PzGePoint3d(1, 2, 3))}));
  (void)addXrecord(
      settings.get(), L"OWNER",
      pzdbBuildChain({PzResBuf::newRb(1, L"sample"), PzResBuf::newRb(70, std::int16_t{3}),
                      PzResBuf::newRb(330, sample.panelReference)}));
  // The extension dictionary has to be created before its id can be opened. The panel is still
  // open for write from the steps above.
  EXPECT_EQ(panel->createExtensionDictionary(), Pzen::eOk);
  PzSmartPtr<PzDbDictionary> extension =
      pzdbOpen<PzDbDictionary>(panel->extensionDictionary(), PzDb::kForWrite);
  (void)addXrecord(extension.get(), L"NOTE", pzdbBuildChain({PzResBuf::newRb(300, L"kept")}));
  return sample;
}
