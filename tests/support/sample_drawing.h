// A drawing that holds something of every kind the host keeps, for the
// tests of whole-drawing filing: a block "PANEL" with an attribute
// definition and one entity of every host kind (the dimensions show the
// block "DIMPICTURE"), a nested block "BOLT",
// references to both with attributes, entities of every kind in model
// space, a dictionary tree with xrecords under the named-objects dictionary
// and in an entity's extension dictionary, and extended data.
#pragma once

#include "pzdb/database.h"

struct SampleDrawing {
  PzDbObjectId panel;          // the block record "PANEL"
  PzDbObjectId panelReference; // a reference of PANEL in model space, with an attribute
  PzDbObjectId boltReference;  // a reference of "BOLT" inside PANEL
  PzDbObjectId settings;       // the dictionary "SETTINGS" under the named-objects dictionary
};

/// Fills `db` (a new drawing) with the sample's objects.
SampleDrawing fillSampleDrawing(PzDbDatabase& db);
