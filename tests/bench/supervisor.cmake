# Benchmark of the supervisor's port check (included from this folder's CMakeLists.txt).
find_package(benchmark REQUIRED)
add_executable(port_check_bench ${CMAKE_CURRENT_LIST_DIR}/port_check_bench.cpp)
target_link_libraries(port_check_bench PRIVATE solvaren_os benchmark::benchmark)
solvaren_warnings(port_check_bench)
