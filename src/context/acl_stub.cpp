// Placeholder until the access-control generator lands.
#include "context/generated.h"

namespace solvaren::generated {
oriel::acl::ManifestMap build_manifest_map() { return {}; }
oriel::acl::ResolvedGrants build_resolved_grants() { return {}; }
}  // namespace solvaren::generated
