#pragma once
// One golden row of a type family: the record a type's registration must
// fill and the state its create function must give. Each family keeps its
// rows in a header of its own (ViewTypesGolden.h, …).

namespace zan {
class CObject;
}

namespace zantest {

struct TypeRecordGolden
{
  const char* type;
  // The type whose record this one holds whole; null for "core:object".
  const char* base;
  // The type's own names: "name=A" (attribute), "name=E0" (plain event),
  // "name=E1" (event with parameters), separated by blanks; a trailing "!"
  // marks a name of the base bound again to a stub of its own.
  const char* names;
  // Checks a new object of the type (made by its create function, outside
  // any tree); null where the class's own tests cover its starting state.
  void (*start)(zan::CObject* made);
};

} // namespace zantest
