// What the 3MF reader leaves out, counted where it changes what is drawn:
// build items and components that move what they place, objects the build
// places more than once, and colours of base material groups; the model
// stays as it is read without the counts.
#include "meshpage/readers_xml/threemf_placements.h"

#include <gtest/gtest.h>

#include <string>

#include "meshpage/readers_xml/threemf.h"
#include "meshpage/readers_xml/xml_parser.h"
#include "tests/meshpage/model/model_fixtures.h"

namespace {

// Three vertices at the origin, (1,0,0) and (0,1,0). The default is one triangle over them, and
// cases pass their own triangle elements to add pid and p1.
std::string Mesh(const std::string& triangles = "<triangle v1='0' v2='1' v3='2'/>") {
  return "<mesh><vertices><vertex x='0' y='0' z='0'/><vertex x='1' y='0' z='0'/><vertex x='0' y='1' z='0'/>"
         "</vertices><triangles>" +
         triangles + "</triangles></mesh>";
}

// Every object is written with type='model'. Attributes are appended as raw text, so callers start
// them with a space, as in " pid='5' pindex='0'".
std::string Object(int id, const std::string& inner, const std::string& attributes = "") {
  return "<object id='" + std::to_string(id) + "' type='model'" + attributes + ">" + inner + "</object>";
}

// A component or an item naming an object, with its transform when given.
std::string Placing(const char* element, int id, const std::string& transform = "") {
  // An empty transform writes no attribute at all, which is not the same text as kIdentity. Both
  // count as not moved in the cases below.
  return "<" + std::string(element) + " objectid='" + std::to_string(id) + "'" +
         (transform.empty() ? "" : " transform='" + transform + "'") + "/>";
}

std::string Components(const std::string& components) { return "<components>" + components + "</components>"; }

// Resources and items are pasted in as given; an empty items string still gives an empty build
// element, as in the "no build" case.
std::string Model(const std::string& resources, const std::string& items) {
  return "<?xml version='1.0' encoding='UTF-8'?>\n<model unit='millimeter' "
         "xmlns='http://schemas.microsoft.com/3dmanufacturing/core/2015/02'><resources>" +
         resources + "</resources><build>" + items + "</build></model>";
}

// Twelve numbers, the 3x3 part first and then the translation. std::to_string prints six decimals,
// so Moved(10) gives "1 0 0 0 1 0 0 0 1 10.000000 0 0", a shift of 10 along x.
std::string Moved(double x) { return "1 0 0 0 1 0 0 0 1 " + std::to_string(x) + " 0 0"; }
const std::string kIdentity = "1 0 0 0 1 0 0 0 1 0 0 0";

struct Counted {
  GonsA model;
  ThreeMF_LeftOut leftOut;
};

Counted Count(const std::string& text) {
  Counted c;
  const Xml_E root = ParseXml(text);
  // The third member of the options points at leftOut, which this read fills; the other two
  // members are null and false.
  c.model = ThreeMF_TreeToGonsA(root, {nullptr, false, &c.leftOut});
  // Counting changes nothing read.
  const GonsA plain = ThreeMF_TreeToGonsA(root);
  EXPECT_EQ(c.model.size(), plain.size());
  // Sizes are compared first, and the loop stops at the shorter list, so a size mismatch cannot
  // index past either end.
  for (size_t k = 0; k < c.model.size() && k < plain.size(); ++k) ExpectSameGeometry(c.model[k], plain[k]);
  return c;
}

TEST(ThreeMfPlacementsTest, WhatChangesTheModelIsCounted) {
  std::string plate, plateItems;
  // Nine objects, each placed once by an item moved 10·k along x. That gives nine moved build
  // items and no object placed twice.
  for (int k = 1; k <= 9; ++k) {
    plate += Object(k, Mesh());
    plateItems += Placing("item", k, Moved(10 * k));
  }
  // A build item or component counts when its transform moves what it places, and an object counts
  // once when it is placed more than once. In the assembly case object 3 places object 1 at x 5
  // and x 9, and object 2 unmoved. That gives two moved components and object 1 placed twice,
  // while item 3 has no transform.
  const struct {
    // Given to SCOPED_TRACE so that a failing expectation names its case.
    const char* what;
    std::string model;
    const char* counts;  // Line() after "left out (...): "; empty: nothing said
  } cases[] = {
      {"a plate of placed items", Model(plate, plateItems), "9 build items"},
      {"an assembly of components",
       Model(Object(1, Mesh()) + Object(2, Mesh()) +
                 Object(3, Components(Placing("component", 1, Moved(5)) + Placing("component", 1, Moved(9)) +
                                      Placing("component", 2))),
             Placing("item", 3)),
       "2 components, 1 object placed more than once"},
      {"an assembly placed twice, moved",
       Model(Object(1, Mesh()) + Object(2, Components(Placing("component", 1))),
             Placing("item", 2, Moved(1)) + Placing("item", 2, Moved(2))),
       "2 build items, 1 object placed more than once"},
      {"an object built twice", Model(Object(1, Mesh()), Placing("item", 1) + Placing("item", 1)),
       "1 object placed more than once"},
      {"base materials on faces and on an object",
       Model("<basematerials id='5'><base name='Red' displaycolor='#FF0000'/><base name='Blue' "
             "displaycolor='#0000FF'/></basematerials><m:colorgroup id='6'><m:color color='#00FF00'/></m:colorgroup>" +
                 Object(1, Mesh(), " pid='5' pindex='0'") +
                 Object(2, Mesh("<triangle v1='0' v2='1' v3='2' pid='5' p1='1'/><triangle v1='0' v2='2' v3='1' "
                                "pid='5' p1='0'/><triangle v1='1' v2='2' v3='0' pid='6' p1='0'/>")) +
                 Object(3, Mesh("<triangle v1='0' v2='1' v3='2' pid='6' p1='0'/>"), " pid='5' pindex='1'"),
             Placing("item", 1) + Placing("item", 2) + Placing("item", 3)),
       "2 faces coloured by base materials, 1 object coloured by a base material"},
      {"one build item without a transform", Model(Object(1, Mesh()), Placing("item", 1)), ""},
      {"identities", Model(Object(1, Mesh()) + Object(2, Components(Placing("component", 1, kIdentity))),
                           Placing("item", 2, kIdentity)),
       ""},
      {"no build", Model(Object(1, Mesh()) + Object(2, Components(Placing("component", 1, Moved(3)))), ""), ""},
      {"nothing drawn is moved",
       Model(Object(1, "") + Object(2, Components(Placing("component", 1, Moved(1)) + Placing("component", 9))) +
                 Object(3, Mesh()),
             Placing("item", 2, Moved(1)) + Placing("item", 1, Moved(2)) + Placing("item", 4, Moved(3)) +
                 Placing("item", 3) + "<item objectid='3' p:path='/3D/other.model' transform='" + Moved(4) + "'/>"),
       ""},
      {"a cycle places nothing along it",
       Model(Object(1, Components(Placing("component", 2, Moved(1)))) +
                 Object(2, Components(Placing("component", 1, Moved(2)) + Placing("component", 3))) +
                 Object(3, Mesh()),
             Placing("item", 1)),
       "1 component"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Counted counted = Count(c.model);
    const Text line = counted.leftOut.Line();
    const std::string head =
        "left out (build items, components and base materials are not read: each object is drawn once, where its "
        "mesh lies): ";
    // An empty counts string means Line() must be empty, not just the prefix. In the cycle case
    // only the component from 1 to 2 is counted: it reaches object 3 through 2's unmoved
    // component, while 2's component back to 1 closes the loop.
    EXPECT_EQ(line, *c.counts ? head + c.counts : "");
    // Whatever is left out, each case still draws at least one part.
    EXPECT_FALSE(counted.model.empty());
  }
}

// Components nested a thousand deep, each placing the next twice, place the
// last object 2^1000 times: the count saturates, the walk stays linear and
// shallow. A chain of a hundred thousand components is as quick.
TEST(ThreeMfPlacementsTest, DeepAndWideAssembliesStayLinear) {
  std::string lattice;
  // For each k below 1000, object k places object k+1 twice; only object 1000 holds a mesh.
  const int levels = 1000;
  for (int k = 1; k < levels; ++k)
    lattice += Object(k, Components(Placing("component", k + 1, Moved(1)) + Placing("component", k + 1, Moved(2))));
  lattice += Object(levels, Mesh());
  const Counted wide = Count(Model(lattice, Placing("item", 1)));
  // Each component element counts once, not once per path through it: 2 × 999 = 1998.
  EXPECT_EQ(wide.leftOut.components, 2u * (levels - 1));
  // Of all the objects placed more than once, only object 1000 has a mesh, and the expected count
  // is 1.
  EXPECT_EQ(wide.leftOut.placedAgain, 1u);

  std::string chain;
  const int links = 100000;
  for (int k = 1; k < links; ++k) chain += Object(k, Components(Placing("component", k + 1, Moved(1))));
  chain += Object(links, Mesh());
  // The one item is moved, so it counts. Each of the 99,999 components is moved, but every object
  // is reached by one path only.
  const Counted deep = Count(Model(chain, Placing("item", 1, Moved(1))));
  EXPECT_EQ(deep.leftOut.buildItems, 1u);
  EXPECT_EQ(deep.leftOut.components, static_cast<uint64_t>(links - 1));
  EXPECT_EQ(deep.leftOut.placedAgain, 0u);
}

}  // namespace
