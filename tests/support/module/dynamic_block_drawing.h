// Test fixture: a drawing with dynamic blocks built through pzdb, for every
// suite that works on dynamic block definitions, their anonymous copies and
// their references. The module's classes must be registered (derive the
// suite from RegisteredModuleClasses, or start the module).
//
// What it builds, each piece on request:
// - a dynamic block definition: a named block record holding one line, an
//   evaluation graph under "ACAD_ENHANCEDBLOCK" in its extension dictionary
//   with a purge preventer under "AcDbDynamicBlockRoundTripPurgePreventer"
//   naming the definition, and true-name xdata (1001 application)(1000 name)
//   under "AcDbDynamicBlockTrueName" (or the second true-name application);
// - an anonymous copy: a "*U<n>" record holding one line, tagged back to
//   the record it was copied from with (1001 "AcDbBlockRepBTag")(1070 1)
//   (1005 handle), optionally carrying a true name;
// - references of any record in model space, with representation data
//   ("AcDbBlockRepresentation" / "AcDbRepData") naming a definition.
// Every application the xdata names is registered in the drawing. Every
// object is closed when a call returns.
#pragma once

#include "framework/eval_graph.h"
#include "pzdb/block_reference.h"
#include "pzdb/database.h"

class DynamicBlockDrawing {
public:
  enum class TrueNameApp { kFirst, kSecond };

  /// A new drawing with the applications registered.
  DynamicBlockDrawing();

  PzDbDatabase& database() { return m_database; }
  PzDbObjectId modelSpaceId() const { return m_modelSpaceId; }

  /// A plain block record `name` holding one line.
  PzDbObjectId addBlock(const PzString& name);
  /// A dynamic block definition `name` (see the unit's opening), its true
  /// name written under the application `app`.
  PzDbObjectId addDefinition(const PzString& name, TrueNameApp app = TrueNameApp::kFirst);
  /// An anonymous record holding one line, tagged back to `sourceId`; with a
  /// non-empty `trueName` it also carries that true name.
  PzDbObjectId addAnonymousCopy(const PzDbObjectId& sourceId,
                                const PzString& trueName = PzString());
  /// A reference of `recordId` in model space.
  PzDbObjectId addReference(const PzDbObjectId& recordId,
                            const PzGePoint3d& position = PzGePoint3d::kOrigin);
  /// Gives the reference its representation dictionary holding
  /// representation data that names `definitionId`; the data's id.
  PzDbObjectId addRepresentationData(const PzDbObjectId& referenceId,
                                     const PzDbObjectId& definitionId);

  /// Writes the record's "AcDbBlockRepBTag" tag naming `sourceHandle`.
  void tagRecord(const PzDbObjectId& recordId, PzDbHandle sourceHandle);
  /// Writes (1001 app)(1000 name) on the record.
  void setTrueName(const PzDbObjectId& recordId, const PzString& name,
                   TrueNameApp app = TrueNameApp::kFirst);
  /// Removes the object's xdata of `application`.
  void removeXData(const PzDbObjectId& objectId, const wchar_t* application);
  /// Writes `chain` as the record's xdata (each run names its application,
  /// which is registered first).
  void writeXData(const PzDbObjectId& objectId, const PzResBuf* chain);
  /// Takes the definition's graph out of its extension dictionary and
  /// erases it.
  void removeGraph(const PzDbObjectId& definitionId);
  /// Erases (or un-erases) the object.
  void erase(const PzDbObjectId& objectId, bool erasing = true);

  /// The definition's graph opened in `mode`; null when it has none.
  PzSmartPtr<PzDbEvalGraph> graphOf(const PzDbObjectId& definitionId,
                                    PzDb::OpenMode mode = PzDb::kForRead) const;
  /// The purge preventer in the definition's extension dictionary; null id
  /// when it has none.
  PzDbObjectId purgePreventerOf(const PzDbObjectId& definitionId) const;

  /// The application name of `app`.
  static const wchar_t* trueNameApp(TrueNameApp app);

private:
  PzDbObjectId addRecord(const PzString& name);

  PzDbDatabase m_database;
  PzDbObjectId m_modelSpaceId;
};
