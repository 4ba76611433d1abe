# Managed packets against raw sendto/recvfrom on loopback.
add_executable(bench_net ${CMAKE_CURRENT_LIST_DIR}/net_loopback.cpp)
target_link_libraries(bench_net PRIVATE quola_net benchmark::benchmark)
quola_warnings(bench_net)
