import type { StateCreator } from "zustand";

// The shape of one slice's creator: it makes `Slice` and may read and set, besides its own fields,
// those of the slices named in `Sees`. The store that holds every slice is assembled where it is made
// (store/index.ts), so no slice depends on the whole.
export type SliceCreator<Slice, Sees = unknown> = StateCreator<Slice & Sees, [], [], Slice>;
