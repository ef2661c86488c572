import type { SharedSlice, SliceCreator } from "./types";

export const createSharedSlice: SliceCreator<SharedSlice> = (set) => ({
  error: null,
  setError: (error) => set((s) => (s.error === error ? s : { error })),
  clearError: () => set((s) => (s.error === null ? s : { error: null })),
});
