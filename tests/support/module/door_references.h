// Test fixture: the DOOR block of DoorBlock with three right-hand lines in
// a drawing of its own, inserted twice in model space (at (100,0) and
// (300,0)), for suites that drive the references' properties. The module's
// classes are registered for the suite; the references' cached contexts
// are dropped after each test. Beside it, the reads such suites share.
#pragma once

#include "references/reference_property.h"
#include "support/module/door_block.h"
#include "support/module/registered_classes.h"

#include <optional>
#include <vector>

class DoorReferences : public RegisteredModuleClasses {
protected:
  void SetUp() override;
  void TearDown() override;

  /// The reference's properties as getBlockProperties lists them.
  static PzArray<PzDbDynBlockReferenceProperty> propertiesOf(const PzDbObjectId& referenceId);
  /// The reference's property `name`; a failure of the test when it has none.
  static PzDbDynBlockReferenceProperty property(const PzDbObjectId& referenceId,
                                                const wchar_t* name);
  /// The block record the reference shows.
  static PzDbObjectId shownBlock(const PzDbObjectId& referenceId);

  DynamicBlockDrawing drawing;
  std::optional<DoorBlock> door;
  PzDbObjectId first;
  PzDbObjectId second;
};
