# Benchmark of the access check and of the context build (included from this folder's
# CMakeLists.txt).
add_executable(acl_bench ${CMAKE_CURRENT_LIST_DIR}/acl_bench.cpp)
target_link_libraries(acl_bench PRIVATE solvaren_context benchmark::benchmark)
solvaren_warnings(acl_bench)
