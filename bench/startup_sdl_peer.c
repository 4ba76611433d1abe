/* The start-up benchmark's peer: a plain SDL2 program that opens a 640 x 480 window,
   fills its surface, presents it once and writes the monotonic clock at that moment to
   "present_time.txt". */
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <stdio.h>
#include <time.h>

int main(int argc, char** argv) {
    SDL_Window* window;
    SDL_Surface* surface;
    struct timespec ts;
    FILE* f;
    (void)argc;
    (void)argv;
    /* The plain X11 framebuffer, as the quola program asks for without OpenGL. */
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    window = SDL_CreateWindow("peer", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480, SDL_WINDOW_SHOWN);
    if (!window) return 1;
    surface = SDL_GetWindowSurface(window);
    if (!surface) return 1;
    SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window);
    clock_gettime(CLOCK_MONOTONIC, &ts);
    f = fopen("present_time.txt", "w");
    if (!f) return 1;
    fprintf(f, "%lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
    fclose(f);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
