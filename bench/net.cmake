# Managed packets against raw sendto/recvfrom on loopback.
quola_add_bench(net ${CMAKE_CURRENT_LIST_DIR}/net_loopback.cpp)
target_link_libraries(bench_net PRIVATE quola_net)
